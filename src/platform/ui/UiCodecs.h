/*
 * Supplies the FieldCodec specialisations that let reflected fields hold action lists and UI
 * enumerations. Each enumeration gets a name table and a thin codec that passes its integer value
 * to the two shared functions, so the name matching exists once.
 */
#pragma once
// How UI field types read from and write to data. Include this (after Reflect.h) in every .cpp
// that registers a field of type ActionList or of a UI enumeration.
#include "platform/core/Reflect.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

// A specialisation has to be declared before the first use that would instantiate the general
// template for the same type, so this must come ahead of any field registration.
template <>
struct FieldCodec<ActionList> {
    static constexpr bool reference = true;  // holds object paths; never saved with the fields
    static void Save(const ActionList& v, nlohmann::ordered_json& j);
    static bool Load(ActionList& v, const nlohmann::json& j, const RefContext& ctx);
};

// Enumerations by name (any case) or by number in range.
void SaveEnumName(int value, const char* const* names, int count, nlohmann::ordered_json& j);
// Returns false for an unknown name, an out-of-range number or another JSON type.
bool LoadEnumName(int& value, const char* const* names, int count, const nlohmann::json& j);

// Left undefined on purpose for the general case: using an enumeration without a table fails to
// compile.
template <class E>
struct UiEnumNames;
// Generates the table and the codec together, with the count taken from the array so it cannot
// drift from the names. Load goes through a local integer, so a failed read leaves the field as it
// was.
#define KELVANE_UI_ENUM_NAMES(E, ...)                                                            \
    template <>                                                                                  \
    struct UiEnumNames<E> {                                                                      \
        static constexpr const char* names[] = {__VA_ARGS__};                                    \
        static constexpr int count = int(sizeof(names) / sizeof(names[0]));                      \
    };                                                                                           \
    template <>                                                                                  \
    struct FieldCodec<E> {                                                                       \
        static void Save(const E& v, nlohmann::ordered_json& j) {                                \
            SaveEnumName(int(v), UiEnumNames<E>::names, UiEnumNames<E>::count, j);               \
        }                                                                                        \
        static bool Load(E& v, const nlohmann::json& j, const RefContext&) {                     \
            int x = 0;                                                                           \
            if (!LoadEnumName(x, UiEnumNames<E>::names, UiEnumNames<E>::count, j)) return false; \
            v = E(x);                                                                            \
            return true;                                                                         \
        }                                                                                        \
    };

// Names are matched to enumerators by position, so each list must follow the numeric values
// starting at 0: "LowerCenter" is at index 7 and loads as value 7. Reordering a list changes what
// saved names mean, and an enumerator beyond the end of its list would be saved as a number that
// loading then refuses.
KELVANE_UI_ENUM_NAMES(CanvasRenderMode, "ScreenSpace", "WorldSpace")
KELVANE_UI_ENUM_NAMES(ImageFillMethod, "Horizontal", "Vertical", "Radial360")
KELVANE_UI_ENUM_NAMES(TextAlignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
KELVANE_UI_ENUM_NAMES(InputContentType, "Standard", "Password")
KELVANE_UI_ENUM_NAMES(SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
KELVANE_UI_ENUM_NAMES(StickAxis, "Both", "Horizontal", "Vertical")
KELVANE_UI_ENUM_NAMES(LayoutDirection, "Vertical", "Horizontal")

#undef KELVANE_UI_ENUM_NAMES

}  // namespace kelvane
