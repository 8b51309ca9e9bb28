#include "platform/audio/AudioComponents.h"

#include <mutex>

#include "platform/audio/AudioSource.h"
#include "platform/core/Reflect.h"

namespace kelvane {
void RegisterAudioComponents() {
    // Once: registering a type again would declare its fields again.
    static std::once_flag once;
    std::call_once(once, [] { Register<AudioSource>("AudioSource"); });
}
}  // namespace kelvane
