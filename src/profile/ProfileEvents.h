#pragma once
// What the profile tells the layers above it. The profile sits below the sound, the lobby, the
// chat and the ranking, so it cannot call them: it raises these events and whichever of them is
// running subscribes (the lobby manager to the share label, the chat and the ranking to theirs).
// Without a subscriber nothing happens. Its sounds go through SoundRequests. One per engine.
#include <string>

#include "platform/core/EngineModule.h"
#include "platform/core/Event.h"

namespace kelvane {

class Engine;
class PlayerData;

class ProfileEvents : public EngineModule {
public:
    explicit ProfileEvents(Engine&) {}

    // A profile starts its first frame; the chat takes it as its reference when it has none yet.
    Event<PlayerData&> started;
    // The player set a new nickname.
    Event<PlayerData&> nicknameChanged;
    // The lobby load is done: time to upload the ranking point and show it.
    Event<PlayerData&> rankingDue;
    // The lobby's share label should read this text.
    Event<const std::string&> shareLabelChanged;

    // The game's store page, opened by GoToReview; the lobby names it (its storeUrl).
    std::string storePageUrl;
};

}  // namespace kelvane
