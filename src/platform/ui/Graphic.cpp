/*
 * Registers the data fields of Image and Text, and gives Text its markup-free string.
 */
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void Image::Reflect(TypeBuilder<Image>& t) {
    // color and raycastTarget are inherited, so &Image::color is a member pointer of Graphic;
    // naming the field type avoids deducing it from that pointer. Text does the same.
    t.Field("sprite", &Image::sprite)
        .Field<Color>("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field<bool>("raycastTarget", &Image::raycastTarget);
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field<Color>("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("richText", &Text::richText)
        .Field("bold", &Text::bold)
        .Field<bool>("raycastTarget", &Text::raycastTarget);
}

// With richText off, tags are ordinary characters and stay.
std::string Text::PlainText() const { return richText ? StripRichText(text) : text; }

}  // namespace kelvane
