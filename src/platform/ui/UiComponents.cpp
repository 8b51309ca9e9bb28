/*
 * Binds each UI component class to the name it is registered under. The whole list runs at most
 * once to completion per process, however many callers ask for it, and the flag guarding it is
 * local to the function.
 */
#include "platform/ui/UiComponents.h"

#include <mutex>

#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace kelvane {
void RegisterUiComponents() {
    // Once: registering a type again would declare its fields again.
    static std::once_flag once;
    // A caller on another thread waits here until the running registration has finished, so the
    // names are complete whenever this function returns.
    std::call_once(once, [] {
        Register<Canvas>("Canvas");
        Register<CanvasGroup>("CanvasGroup");
        Register<LayoutGroup>("LayoutGroup");
        Register<RectLayout>("RectLayout");
        Register<Image>("Image");
        Register<Text>("Text");
        Register<Button>("Button");
        Register<EventTrigger>("EventTrigger");
        Register<Toggle>("Toggle");
        Register<Slider>("Slider");
        Register<InputField>("InputField");
        Register<Joystick>("Joystick");
    });
}
}  // namespace kelvane
