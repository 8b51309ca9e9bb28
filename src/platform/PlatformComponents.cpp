/*
 * Registers the engine layer's component types for reflection, handing each area to its own
 * registration function and then naming the network types directly.
 */
#include "platform/PlatformComponents.h"

#include "platform/animation/AnimationComponents.h"
#include "platform/audio/AudioComponents.h"
#include "platform/core/Reflect.h"
#include "platform/network/AnimatorSync.h"
#include "platform/network/NetworkTransform.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"

namespace kelvane {

void RegisterPlatformComponents() {
    // The UI first: game components derive from its stick.
    RegisterUiComponents();
    RegisterRenderComponents();
    RegisterAudioComponents();
    RegisterPhysicsComponents();
    RegisterAnimationComponents();
    // The network types are registered one by one here, each under the string passed with it,
    // after the area functions have run.
    Register<NetworkIdentity>("NetworkIdentity");
    Register<AnimatorSync>("AnimatorSync");
    Register<NetworkTransform>("NetworkTransform");
}

}  // namespace kelvane
