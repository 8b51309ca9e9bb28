/*
 * Edits a line of UTF-8 text and reports changes. Each edit cleans and limits its input, updates
 * text, copies the display form to the label through Mirror, and only then runs onValueChanged, so
 * actions see both in step.
 */
#include "platform/ui/InputField.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiCodecs.h"
#include "platform/ui/Utf8.h"

namespace kelvane {

void InputField::Reflect(TypeBuilder<InputField>& t) {
    t.Field<bool>("interactable", &InputField::interactable)
        .Field("text", &InputField::text)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("contentType", &InputField::contentType)
        .Field("textComponent", &InputField::textComponent)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
}

namespace {
std::string Limit(std::string s, int limit) {
    // Tested for above zero first, since a negative limit cast to size_t would be huge; zero and
    // below mean no limit.
    if (limit > 0 && utf8::Length(s) > size_t(limit)) s = utf8::Truncate(s, size_t(limit));
    return s;
}
}  // namespace

void InputField::Awake() {
    // Empty text leaves the label's own content alone.
    if (!text.empty()) Mirror();
}

void InputField::OnDisable() { focused_ = false; }

void InputField::Mirror() {
    if (textComponent) textComponent->text = DisplayText();
}

void InputField::SetTextWithoutNotify(std::string_view s) {
    // Sanitized before the cut, so removed characters do not use up the limit.
    text = Limit(utf8::Sanitize(s), characterLimit);
    Mirror();
}

void InputField::SetText(std::string_view s) {
    std::string before = text;
    SetTextWithoutNotify(s);
    // Compared after cleaning and cutting, so input that ends as the same text raises no event.
    if (text != before) onValueChanged.Invoke(engine(), MessageArg(text));
}

std::string InputField::DisplayText() const {
    // One star per character, not per byte.
    if (contentType == ContentType::Password) return std::string(utf8::Length(text), '*');
    return text;
}

void InputField::Type(std::string_view utf8Text) {
    if (!IsInteractable()) return;
    std::string add = utf8::Sanitize(utf8Text);
    if (characterLimit > 0) {
        size_t have = utf8::Length(text);
        if (have >= size_t(characterLimit)) return;
        // Only the part that fits is added: with limit 5 and "abc" present, typing "defg" adds
        // "de".
        add = utf8::Truncate(add, size_t(characterLimit) - have);
    }
    if (add.empty()) return;
    text += add;
    Mirror();
    onValueChanged.Invoke(engine(), MessageArg(text));
}

void InputField::Backspace() {
    if (!IsInteractable() || text.empty()) return;
    utf8::PopBack(text);
    Mirror();
    onValueChanged.Invoke(engine(), MessageArg(text));
}

}  // namespace kelvane
