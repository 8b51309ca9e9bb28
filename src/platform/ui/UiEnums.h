#pragma once
// Enumerations of the UI model. In data they are written by name ("WorldSpace", "Radial360") or
// by number.

namespace kelvane {

enum class CanvasRenderMode { ScreenSpace, WorldSpace };
enum class ImageFillMethod { Horizontal, Vertical, Radial360 };
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class InputContentType { Standard, Password };
enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
enum class StickAxis { Both, Horizontal, Vertical };
enum class LayoutDirection { Vertical, Horizontal };

}  // namespace kelvane
