#pragma once
// Typed values carried by replicated calls, instantiation data and player properties.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kelvane::net {

class WireReader;
class WireWriter;

// Plain vectors of the net module; the engine layer converts them to and from its own maths types.
struct NetVec2 {
    float x = 0, y = 0;
    bool operator==(const NetVec2&) const = default;
};
struct NetVec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const NetVec3&) const = default;
};

// Alternatives in wire-tag order: int32, float, bool, string, 2-float vector, 3-float vector.
using Variant = std::variant<int32_t, float, bool, std::string, NetVec2, NetVec3>;
using VariantList = std::vector<Variant>;
// Player properties: key -> int, float, bool or string (vectors are not allowed there).
using PropertyMap = std::map<std::string, Variant>;

inline constexpr size_t kMaxVariantString = 1024;
inline constexpr size_t kMaxVariantCount = 64;
inline constexpr size_t kMaxPropertyKey = 64;
inline constexpr size_t kMaxPropertyString = 256;
inline constexpr size_t kMaxPropertyCount = 64;

void WriteVariant(WireWriter& w, const Variant& v);
bool ReadVariant(WireReader& r, Variant& out);
void WriteVariantList(WireWriter& w, const VariantList& list);
bool ReadVariantList(WireReader& r, VariantList& out);
// True when every value is of a kind a property may hold, and keys and strings are in range.
bool IsValidPropertyMap(const PropertyMap& props);
void WritePropertyMap(WireWriter& w, const PropertyMap& props);
bool ReadPropertyMap(WireReader& r, PropertyMap& out);

}  // namespace kelvane::net
