#pragma once
// A dynamically typed argument of a replicated call or a stored property.
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

namespace kelvane {

using Value = std::variant<std::monostate, int, float, bool, std::string, Vector2, Vector3>;
using ValueList = std::vector<Value>;

// Reads a value as T, converting between the numeric kinds; a missing or other value gives T{}.
template <class T>
T ValueAs(const Value& v);

template <>
inline int ValueAs<int>(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return int(*f);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}
template <>
inline float ValueAs<float>(const Value& v) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return float(*i);
    return 0;
}
template <>
inline bool ValueAs<bool>(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    return false;
}
template <>
inline std::string ValueAs<std::string>(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}
template <>
inline Vector2 ValueAs<Vector2>(const Value& v) {
    if (auto* p = std::get_if<Vector2>(&v)) return *p;
    if (auto* p = std::get_if<Vector3>(&v)) return p->xy();
    return {};
}
template <>
inline Vector3 ValueAs<Vector3>(const Value& v) {
    if (auto* p = std::get_if<Vector3>(&v)) return *p;
    if (auto* p = std::get_if<Vector2>(&v)) return Vector3(*p);
    return {};
}

}  // namespace kelvane
