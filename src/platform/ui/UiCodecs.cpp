/*
 * Converts enumeration values to and from names, using a table in which a name's index is its
 * value.
 */
#include "platform/ui/UiCodecs.h"

#include <cctype>

namespace kelvane {

void SaveEnumName(int value, const char* const* names, int count, nlohmann::ordered_json& j) {
    // A value outside the table is written as a number, so the table is not read out of bounds.
    if (value >= 0 && value < count) j = names[value];
    else j = value;
}

bool LoadEnumName(int& value, const char* const* names, int count, const nlohmann::json& j) {
    if (j.is_number_integer()) {
        int v = j.get<int>();
        if (v < 0 || v >= count) return false;
        value = v;
        return true;
    }
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    for (int i = 0; i < count; ++i) {
        std::string_view n = names[i];
        if (n.size() != s.size()) continue;
        bool same = true;
        // The cast matters: std::tolower is undefined for negative char values.
        for (size_t k = 0; k < n.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(n[k])) == std::tolower(static_cast<unsigned char>(s[k]));
        if (same) {
            value = i;
            return true;
        }
    }
    // On failure value is left unchanged.
    return false;
}

}  // namespace kelvane
