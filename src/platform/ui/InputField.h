#pragma once
// A one-line text field. A press on it gives it the focus (the UiSystem keeps one focused
// field); while focused, typed text is appended, Backspace removes the last character, and
// Return (or Escape, or a press elsewhere) ends the edit: the focus goes and onEndEdit runs with
// the text. characterLimit (0: none) counts characters, not bytes. Control characters and
// malformed UTF-8 never enter the text.
//
// The field draws its text (or the placeholder when empty) itself, unless textComponent names a
// label that shows it; that label is kept in step with the text.
#include <string>

#include "platform/ui/ActionList.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class InputField : public Selectable {
public:
    using ContentType = InputContentType;

    std::string text;
    std::string placeholder;
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    Text* textComponent = nullptr;
    ActionList onValueChanged;  // with the text, after each change by typing or SetText
    ActionList onEndEdit;       // with the text

    // Sets the text (cut to the limit); runs onValueChanged when it changed.
    void SetText(std::string_view s);
    void SetTextWithoutNotify(std::string_view s);
    // What is drawn: the text, or a mask for passwords.
    std::string DisplayText() const;
    bool isFocused() const { return focused_; }

    // Editing, as the UiSystem does for the focused field.
    void Type(std::string_view utf8);
    void Backspace();

    void Awake() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<InputField>& t);

private:
    friend class UiSystem;
    void Mirror();
    bool focused_ = false;
};

}  // namespace kelvane
