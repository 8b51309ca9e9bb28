#pragma once
// A projectile or thrown object of an enemy (tag "EnemyRangeAttack"), its own network object. A
// character it touches loses power + the enemy side's tile count; when destroyAfterCrash is set
// the receiver asks for its removal, which only the owner's copy carries out (once, however many
// members ask). Where it ends, every client shows the pooled `effect`.
#include <string>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class EnemyRangeAttack : public NetworkBehaviour {
public:
    // Fields, in declaration order.
    int power = 1;                  // raised by 2 per completed pass on the first frame
    std::string effect;             // pool tag shown where it ends; empty for none
    bool destroyAfterCrash = true;  // removed after hitting a character or bat

    void DestoryNetworkObj();
    void RPC_Destroy();

    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<EnemyRangeAttack>& t);

private:
    bool destroying_ = false;
};

}  // namespace kelvane
