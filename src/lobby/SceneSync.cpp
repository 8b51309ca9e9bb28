/*
 * Turns the room's load request into a local scene load, once this member has taken its side. The
 * sheet travels as text: EncodeSheet writes the rows, DecodeSheet reads them back, and
 * ApplyTeamSheet picks the row of the local actor and sets that member's properties from it. The
 * object is registered with the network client from its constructor to its destructor, so the
 * client must outlive it.
 */
#include "lobby/SceneSync.h"

#include <charconv>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane {

namespace {

bool ParseInt(std::string_view s, long long& out) {
    if (s.empty()) return false;
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12x"; a number too large comes back as an error.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// The runtime is made first, so it is removed after this module when the engine goes.
SceneSync::SceneSync(Engine& engine) : engine_(engine), net_(engine.Get<NetworkRuntime>()) {
    net_.client().AddListener(this);
}

SceneSync::~SceneSync() { net_.client().RemoveListener(this); }

// Actors 1 and 2 on teams 0 and 1, both with vs 1, give "1:0:1,2:1:1"; no rows give an empty
// string.
std::string SceneSync::EncodeSheet(const std::vector<Assignment>& rows) {
    std::string out;
    for (const Assignment& a : rows) {
        if (!out.empty()) out += ',';
        out += std::to_string(a.actor) + ':' + std::to_string(a.team) + ':' + std::to_string(a.vs);
    }
    return out;
}

std::vector<SceneSync::Assignment> SceneSync::DecodeSheet(const std::string& text) {
    std::vector<Assignment> rows;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view row = rest.substr(0, comma);
        // Without a comma this was the last row. npos + 1 would wrap to 0 and read the same row
        // forever, so rest is emptied instead.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t a = row.find(':');
        const size_t b = a == std::string_view::npos ? a : row.find(':', a + 1);
        if (b == std::string_view::npos) continue;
        long long actor = 0, team = 0, vs = 0;
        if (!ParseInt(row.substr(0, a), actor) || !ParseInt(row.substr(a + 1, b - a - 1), team) ||
            !ParseInt(row.substr(b + 1), vs))
            continue;
        // Checked while still long long, so the narrowing casts below cannot change a value.
        if (actor <= 0 || actor > 0xffffffffLL || (team != 0 && team != 1) || (vs != 0 && vs != 1)) continue;
        rows.push_back({uint32_t(actor), int(team), int(vs)});
    }
    return rows;
}

bool SceneSync::ApplyTeamSheet() {
    net::NetworkClient& client = net_.client();
    if (!client.InRoom()) return false;
    const net::PlayerInfo* master = client.FindPlayer(client.MasterActor());
    if (!master) return false;
    auto it = master->properties.find(kTeamSheetKey);
    if (it == master->properties.end()) return false;
    const std::string* text = std::get_if<std::string>(&it->second);
    if (!text) return false;
    const std::vector<Assignment> rows = DecodeSheet(*text);
    for (const Assignment& row : rows) {
        if (row.actor != client.LocalActor()) continue;
        net::PropertyMap props{{"team", int32_t(row.team)}, {"vs", int32_t(row.vs)}};
        // Counts the rows that decoded, so a skipped row can bring a sheet of three under the
        // limit.
        if (rows.size() >= 3) {
            props["nickName"] = client.Nickname();
            props["teamName"] = std::string(row.team == 1 ? "red" : "Blue");
        }
        client.SetLocalPlayerProperties(props);
        return true;
    }
    return false;
}

void SceneSync::OnLoadScene(const std::string& name) {
    // The master wrote its own row when it started the stage; the others take theirs now.
    if (!net_.client().IsMasterClient()) ApplyTeamSheet();
    loads_.push_back(name);
    engine_.scenes().LoadScene(name);
}

}  // namespace kelvane
