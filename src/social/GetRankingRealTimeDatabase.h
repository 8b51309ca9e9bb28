#pragma once
// The global ranking: one JSON document from nickname to points on the ranking database. The
// lobby's profile load writes the player's own entry; opening the ranking window reads the whole
// document, orders it by points (highest first, ties in document order) and shows the top rows
// and the player's own position.
//
// Sits on the lobby's profile object. Nicknames travel as encoded keys (RankingKey.h). A write
// carries the player's identity, the secret that binds its id at the room service; when the
// database says another player owns the nickname, the player is told so.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class PlayerData;
class Text;

class GetRankingRealTimeDatabase : public Behaviour {
public:
    PlayerData* data = nullptr;
    GameObject* rankingCanvas = nullptr;
    GameObject* rankingObject = nullptr;
    std::vector<Text*> rankings;
    Text* myranking = nullptr;
    Text* myrankingText = nullptr;
    Text* rankingPointText = nullptr;

    void UploadRankingData();
    void ShowRankingData();

    // The members of a ranking document ordered by points, highest first; equal points keep the
    // document's order. Members whose value is not an integer are left out; nullopt-like empty
    // with ok = false when the text is not a JSON object.
    static std::vector<std::pair<std::string, long long>> Order(const std::string& body, bool& ok);

    // The last upload was refused because another player owns the nickname.
    bool nicknameTaken() const { return nicknameTaken_; }
    bool loading() const { return IsRoutineRunning("RankingDataLoad"); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<GetRankingRealTimeDatabase>& t);

private:
    bool korean() const;
    std::string TakenText() const;
    Routine RankingDataUpload();
    Routine RankingDataLoad();
    void Show(const std::vector<std::pair<std::string, long long>>& ordered);

    bool nicknameTaken_ = false;
};

}  // namespace kelvane
