/*
 * Uploads the player's ranking points under the nickname and shows the downloaded ranking sorted
 * by points. The profile's rankingDue event starts the upload, while ShowRankingData starts the
 * download, which runs through Order and then Show. Both are frame-polled routines that use the
 * profile found in Awake. They share nicknameTaken_: the upload sets it from the server's answer,
 * and Show then replaces the player's own line with a notice.
 */
#include "social/GetRankingRealTimeDatabase.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "profile/PlayerData.h"
#include "profile/ProfileEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/http/HttpRuntime.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/Text.h"
#include "social/RankingKey.h"
#include "platform/ui/RichText.h"

namespace kelvane {

void GetRankingRealTimeDatabase::Reflect(TypeBuilder<GetRankingRealTimeDatabase>& t) {
    t.Field("rankingCanvas", &GetRankingRealTimeDatabase::rankingCanvas)
        .Field("rankingObject", &GetRankingRealTimeDatabase::rankingObject)
        .Field("rankings", &GetRankingRealTimeDatabase::rankings)
        .Field("myranking", &GetRankingRealTimeDatabase::myranking)
        .Field("myrankingText", &GetRankingRealTimeDatabase::myrankingText)
        .Field("rankingPointText", &GetRankingRealTimeDatabase::rankingPointText);
    t.Message("UploadRankingData", &GetRankingRealTimeDatabase::UploadRankingData)
        .Message("ShowRankingData", &GetRankingRealTimeDatabase::ShowRankingData);
}

void GetRankingRealTimeDatabase::Awake() {
    data = GetComponent<PlayerData>();
    // The profile's lobby load says when to upload; the points label follows.
    engine().Get<ProfileEvents>().rankingDue.Subscribe(id(), [this](PlayerData& profile) {
        // The event carries whichever profile raised it; only the one on this object counts here.
        if (&profile != data) return;
        UploadRankingData();
        if (rankingPointText) rankingPointText->text = std::to_string(profile.rankingPoint);
    });
}

// The handler captures this, so it must be gone before the object is.
void GetRankingRealTimeDatabase::OnDestroy() { engine().Get<ProfileEvents>().rankingDue.Unsubscribe(id()); }

void GetRankingRealTimeDatabase::Start() {
    if (rankingPointText && data) rankingPointText->text = std::to_string(data->rankingPoint);
}

bool GetRankingRealTimeDatabase::korean() const { return data && data->korean(); }

std::string GetRankingRealTimeDatabase::TakenText() const {
    return korean() ? "랭킹에 이미 있는 닉네임입니다 (nickname taken in the ranking)" : "nickname taken in the ranking";
}

// Stopping the running upload first means the newest points are the ones whose answer is awaited.
void GetRankingRealTimeDatabase::UploadRankingData() {
    StopRoutine("RankingDataUpload");
    StartRoutine("RankingDataUpload", RankingDataUpload());
}

Routine GetRankingRealTimeDatabase::RankingDataUpload() {
    HttpRuntime& http = engine().Get<HttpRuntime>();
    // An empty nickname is no key the database would take.
    if (!data || data->nickName.empty() || http.RankingUrl().empty()) co_return;
    // The body holds one member, this player's encoded nickname and points, and goes out as a
    // PATCH, a partial update, rather than as a whole ranking.
    nlohmann::json body = nlohmann::json::object();
    body[EncodeRankingKey(data->nickName)] = data->rankingPoint;
    const std::string secret = engine().Get<NetworkRuntime>().IdentitySecret(data->guid);
    http::RequestHandle request = http.client().Patch(http.RankingUrl(), body, {"Authorization: Bearer " + secret});
    // Nothing else of the answer matters: a failed upload is made again at the next lobby load.
    do co_await NextFrame();
    while (!request->done());
    // Any status other than 403 clears the flag again, so the notice in the ranking lasts only
    // until a later upload is answered differently.
    nicknameTaken_ = request->status() == 403;
    if (nicknameTaken_) {
        engine().Get<NativeAlert>().Show(korean() ? "랭킹" : "Ranking", TakenText(), {korean() ? "확인" : "OK"});
    }
}

// The canvas opens at once with the rows hidden; Show reveals them when the data is in. After a
// failed load they stay hidden behind the alert.
void GetRankingRealTimeDatabase::ShowRankingData() {
    if (!data || data->nickName.empty()) return;
    StopRoutine("RankingDataLoad");
    StartRoutine("RankingDataLoad", RankingDataLoad());
    if (rankingObject) rankingObject->SetActive(false);
    if (rankingCanvas) rankingCanvas->SetActive(true);
}

// Parsing with exceptions off turns malformed text into a value that is no object, so ok becomes
// false for it as well as for "null" or an array. Members without an integer value are skipped.
// The stable sort keeps ties in document order: {"a":5,"b":9,"c":5} becomes b, a, c.
std::vector<std::pair<std::string, long long>> GetRankingRealTimeDatabase::Order(const std::string& body, bool& ok) {
    std::vector<std::pair<std::string, long long>> members;
    // In the order the document lists them.
    auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
    ok = doc.is_object();
    if (!ok) return members;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.value().is_number_integer()) members.emplace_back(it.key(), it.value().get<long long>());
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return members;
}

Routine GetRankingRealTimeDatabase::RankingDataLoad() {
    HttpRuntime& http = engine().Get<HttpRuntime>();
    // Unlike the upload, which quietly skips a missing address, this was asked for by the player,
    // so each failure raises an alert and ends the routine before Show.
    const std::string url = http.RankingUrl();
    if (url.empty()) {
        engine().Get<NativeAlert>().Show("Error", "no ranking database is configured", {"OK"});
        co_return;
    }
    http::RequestHandle request = http.client().Get(url);
    while (!request->done()) co_await NextFrame();
    if (!request->ok()) {
        engine().Get<NativeAlert>().Show("Error", request->error(), {"OK"});
        co_return;
    }
    bool ok = false;
    auto ordered = Order(request->body(), ok);
    if (!ok) {
        engine().Get<NativeAlert>().Show("Error", "the ranking could not be read", {"OK"});
        co_return;
    }
    Show(ordered);
}

void GetRankingRealTimeDatabase::Show(const std::vector<std::pair<std::string, long long>>& ordered) {
    // Keys are compared in encoded form, as the upload wrote them.
    const std::string own = data ? EncodeRankingKey(data->nickName) : std::string();
    // Runs through the whole list, not just the visible rows, so a player below the last row still
    // gets a rank. Index 0 is rank 1, and tied players get consecutive ranks.
    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto& [key, value] = ordered[i];
        const std::string row = EscapeRichText(DecodeRankingKey(key)) + " ( " + std::to_string(value) + " )";
        if (i < rankings.size() && rankings[i]) rankings[i]->text = row;
        // The local points decide whether an own rank is shown, but the number printed is the one
        // from the database.
        if (data && key == own && data->rankingPoint > 0) {
            if (myranking) myranking->text = std::to_string(i + 1);
            if (myrankingText) myrankingText->text = EscapeRichText(data->nickName) + " ( " + std::to_string(value) + " )";
        }
    }
    // Has to follow the loop, which may have just written the entry stored under the same nickname
    // into this label.
    if (nicknameTaken_ && myrankingText) myrankingText->text = TakenText();
    if (rankingObject) rankingObject->SetActive(true);
}

}  // namespace kelvane
