#pragma once
// Marks a game object as a network object: its view id, its owner and whether this client
// decides for it. Attached by the NetworkRuntime before the object is activated, so every hook
// of the object already sees its identity.
#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Value.h"

namespace kelvane {

class NetworkIdentity : public Behaviour {
public:
    uint32_t viewId() const { return viewId_; }
    // Owner's member number; 0 for a room object (controlled by the current master).
    uint32_t ownerActor() const { return owner_; }
    bool isRoomObject() const { return viewId_ != 0 && owner_ == 0; }
    // Owned here, or a room object and this client is the master. An object that is not on the
    // network (view id 0) belongs to this client.
    bool IsMine() const;
    const ValueList& instantiationData() const { return data_; }
    const std::string& templateName() const { return template_; }

    void OnDestroy() override;

private:
    friend class NetworkRuntime;
    uint32_t viewId_ = 0;
    uint32_t owner_ = 0;
    std::string template_;
    ValueList data_;
};

}  // namespace kelvane
