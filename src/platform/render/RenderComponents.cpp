/*
 * Ties each drawing component type to its registered name, one time per process.
 */
#include "platform/render/RenderComponents.h"

#include <mutex>

#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/Line.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace kelvane {
void RegisterRenderComponents() {
    // Once: registering a type again would declare its fields again.
    static std::once_flag once;
    // A second thread calling meanwhile waits here until the first has finished, so it returns
    // with the types registered.
    std::call_once(once, [] {
        Register<SpriteRenderer>("SpriteRenderer");
        Register<SortingGroup>("SortingGroup");
        Register<Camera>("Camera");
        Register<Line>("Line");
        Register<TrailRenderer>("TrailRenderer");
    });
}
}  // namespace kelvane
