#pragma once
// Base of network-aware components: reaches the object's identity, sends replicated calls, and
// (when Observed) writes and reads the object's state stream.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Value.h"
#include "platform/network/NetworkStream.h"

namespace kelvane {

class NetworkIdentity;

enum class CallTarget { All, AllBuffered, Others };

class NetworkBehaviour : public Behaviour {
public:
    NetworkIdentity* identity() const;
    bool IsMine() const;
    uint32_t viewId() const;

    // Runs a replicated call of this object by name. All and AllBuffered run it here at once
    // (inside this call) and on every other member; Others only on the other members.
    void CallRpc(const std::string& name, CallTarget target, ValueList args = {});

    // Streaming: only behaviours that say they are observed are written and read.
    virtual bool Observed() const { return false; }
    virtual void OnSerialize(NetworkStreamWriter& out) {}
    virtual void OnDeserialize(NetworkStreamReader& in) {}
    // Serialization ticks that pass at least between two streams of the object (the largest of
    // its observed behaviours'): a behaviour whose copies close the gap to the streamed state
    // slowly shows no difference for a lower rate.
    virtual int StreamTicks() const { return 1; }

private:
    // The identity found last, by id: a lookup by id is cheaper than a search by type, and an
    // identity destroyed on its own is then not reached.
    mutable ObjectId identityId_ = 0;
};

}  // namespace kelvane
