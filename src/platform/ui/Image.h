#pragma once
#include <string>

#include "platform/ui/Graphic.h"

namespace kelvane {

// A sprite or shape over the element's rectangle. fillAmount (0..1) shows part of it: from the
// left (fillOrigin 0) or right (1) when Horizontal, from the bottom (0) or top (1) when
// Vertical, and clockwise from the top when Radial360.
class Image : public Graphic {
public:
    using FillMethod = ImageFillMethod;

    std::string sprite;
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace kelvane
