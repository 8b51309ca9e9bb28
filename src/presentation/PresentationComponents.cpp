/*
 * Ties each presentation behaviour's class to a component name through one flat list of Register
 * calls. A new behaviour of this layer needs its header included above and its own line in the
 * list.
 */
#include "presentation/PresentationComponents.h"

#include "platform/core/Reflect.h"
#include "presentation/AppearWithEffect.h"
#include "presentation/CameraShake.h"
#include "presentation/CavasGroupFade.h"
#include "presentation/DirectMove.h"
#include "presentation/DirectMoveLocal.h"
#include "presentation/DisableEvent.h"
#include "presentation/DisableInLobby.h"
#include "presentation/DoMove.h"
#include "presentation/FontPressed.h"
#include "presentation/HelpText.h"
#include "presentation/IgnoreUiRaycastWhenInactive.h"
#include "presentation/LocalScaleUpAndDown.h"
#include "presentation/MultiLanguage.h"
#include "presentation/RotateBasedOnPlayer.h"
#include "presentation/RotationZ.h"
#include "presentation/ScaleDown.h"
#include "presentation/ScaleUpFromZero.h"
#include "presentation/TweenScaleChange.h"
#include "presentation/UIManager.h"
#include "presentation/KeyHint.h"
#include "presentation/StickSideLayout.h"

namespace kelvane {

// The names are string literals, so renaming a class does not change them. Whatever refers to a
// component by name depends on the string, not on the C++ identifier. Each string currently
// repeats its class name letter for letter, CavasGroupFade included, so correcting a spelling on
// one side only would make the two differ.
void RegisterPresentationComponents() {
    Register<UIManager>("UIManager");
    Register<KeyHint>("KeyHint");
    Register<StickSideLayout>("StickSideLayout");
    Register<MultiLanguage>("MultiLanguage");
    Register<HelpText>("HelpText");
    Register<DirectMove>("DirectMove");
    Register<DirectMoveLocal>("DirectMoveLocal");
    Register<LocalScaleUpAndDown>("LocalScaleUpAndDown");
    Register<ScaleDown>("ScaleDown");
    Register<ScaleUpFromZero>("ScaleUpFromZero");
    Register<TweenScaleChange>("TweenScaleChange");
    Register<RotateBasedOnPlayer>("RotateBasedOnPlayer");
    Register<RotationZ>("RotationZ");
    Register<CavasGroupFade>("CavasGroupFade");
    Register<AppearWithEffect>("AppearWithEffect");
    Register<DoMove>("DoMove");
    Register<DisableEvent>("DisableEvent");
    Register<DisableInLobby>("DisableInLobby");
    Register<IgnoreUiRaycastWhenInactive>("IgnoreUiRaycastWhenInactive");
    Register<CameraShake>("CameraShake");
    Register<FontPressed>("FontPressed");
}

}  // namespace kelvane
