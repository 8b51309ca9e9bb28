/*
 * Fills the label on the first frame, then compares revision numbers every frame and rebuilds the
 * text only when the control settings have changed.
 */
#include "presentation/KeyHint.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "profile/ControlSettings.h"

namespace kelvane {

void KeyHint::Reflect(TypeBuilder<KeyHint>& t) { t.Field("format", &KeyHint::format).Field("label", &KeyHint::label); }

std::string KeyHint::Fill(const std::string& format, const KeyBindings& keys) {
    using A = KeyBindings::Action;
    const std::pair<const char*, std::string> names[] = {
        {"{move}", keys.MoveKeys()},
        {"{attack}", KeyBindings::Shown(keys.KeyFor(A::Attack))},
        {"{dash}", KeyBindings::Shown(keys.KeyFor(A::Dash))},
        {"{skill}", KeyBindings::Shown(keys.KeyFor(A::Skill))},
        {"{back}", KeyBindings::Shown(keys.KeyFor(A::Back))},
    };
    std::string out = format;
    // The search resumes behind the inserted key, so a key's own text is not scanned again for the
    // same placeholder. In "Press {dash}" the match is at 6; with the key "X" the next search
    // starts at 7.
    for (const auto& [placeholder, key] : names)
        for (size_t at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + key.size()))
            out.replace(at, std::string(placeholder).size(), key);
    return out;
}

void KeyHint::Start() {
    if (!label) label = GetComponent<Text>();
    Show();
}

void KeyHint::Update() {
    if (engine().Get<ControlSettings>().revision() != shown_) Show();
}

void KeyHint::Show() {
    const ControlSettings& controls = engine().Get<ControlSettings>();
    // Recorded even when there is no label or format; otherwise Update would call Show every
    // frame.
    shown_ = controls.revision();
    if (label && !format.empty()) label->text = Fill(format, controls.keys());
}

}  // namespace kelvane
