#pragma once
#include <string>

#include "platform/ui/Graphic.h"

namespace kelvane {

// A label. With richText the text may carry colour and bold tags (see RichText.h); text drawn
// and measured is the text without them. Labels do not catch pointer hits unless raycastTarget
// is set for them.
class Text : public Graphic {
public:
    using Alignment = TextAlignment;

    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 24;
    Alignment alignment = Alignment::UpperLeft;
    bool richText = true;
    bool bold = false;

    std::string PlainText() const;

    static void Reflect(TypeBuilder<Text>& t);
};

}  // namespace kelvane
