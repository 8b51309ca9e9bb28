/*
 * Turns tagged values, lists of them and property maps into wire bytes and back. Writers put down
 * a tag or a count and then the payload; the readers take the same order and lean on WireReader's
 * sticky failure flag, so their result is whether the whole read so far held up. Lists and maps
 * are built on WriteVariant and ReadVariant, and maps add tighter limits of their own. When a read
 * returns false, the output may hold partial or zero values and must not be used.
 */
#include "platform/net/Variant.h"

#include "platform/net/Wire.h"

#include <cmath>
#include <initializer_list>

namespace kelvane::net {
namespace {

// The whole-number tags carry floats that hold a small whole number (directions of -1, 0 and 1,
// counts, grid places) as variable-length integers: a byte each instead of four, and exact, so the
// receiving end reads the very float that was sent.
enum Tag : uint8_t {
    kInt = 0,
    kFloat = 1,
    kFalse = 2,
    kTrue = 3,
    kString = 4,
    kVec2 = 5,
    kVec3 = 6,
    kWholeFloat = 7,
    kWholeVec2 = 8,
    kWholeVec3 = 9,
};

// Whole numbers within ±2^20 take at most three bytes as variable-length integers; negative zero
// keeps its sign only as a float.
constexpr float kWholeLimit = float(1 << 20);

// The range test comes first because converting NaN or a float beyond int32_t to an integer is
// undefined; NaN fails both comparisons. The limit itself is excluded: 1048575 zig-zags to
// 2097150, which fits in 21 bits, while 1048576 would need a fourth byte.
bool IsWhole(float v) {
    return v > -kWholeLimit && v < kWholeLimit && float(int32_t(v)) == v && !(v == 0 && std::signbit(v));
}

// One tag covers all components, so a single fraction sends them all as plain floats: (1, 0, -1)
// takes 4 bytes with its tag, (1, 0, 0.5) takes 13.
void WriteFloats(WireWriter& w, Tag plain, Tag whole, std::initializer_list<float> values) {
    bool allWhole = true;
    for (float v : values) allWhole = allWhole && IsWhole(v);
    w.U8(allWhole ? whole : plain);
    for (float v : values) {
        if (allWhole) w.VarI32(int32_t(v));
        else w.F32(v);
    }
}

float ReadWhole(WireReader& r) {
    const int32_t v = r.VarI32();
    // Same open range as IsWhole, so an accepted integer converts to float without rounding.
    if (v <= -(1 << 20) || v >= (1 << 20)) r.Fail();
    return float(v);
}

}  // namespace

void WriteVariant(WireWriter& w, const Variant& v) {
    switch (v.index()) {
        case 0:
            w.U8(kInt);
            w.VarI32(std::get<int32_t>(v));
            break;
        case 1: WriteFloats(w, kFloat, kWholeFloat, {std::get<float>(v)}); break;
        case 2: w.U8(std::get<bool>(v) ? kTrue : kFalse); break;
        case 3:
            w.U8(kString);
            w.String(std::get<std::string>(v));
            break;
        case 4: {
            const auto& p = std::get<NetVec2>(v);
            WriteFloats(w, kVec2, kWholeVec2, {p.x, p.y});
            break;
        }
        default: {
            const auto& p = std::get<NetVec3>(v);
            WriteFloats(w, kVec3, kWholeVec3, {p.x, p.y, p.z});
            break;
        }
    }
}

bool ReadVariant(WireReader& r, Variant& out) {
    // At the end of the input U8 gives 0, which selects kInt; the failure flag is set by then, so
    // the result is still false.
    switch (r.U8()) {
        case kInt: out = r.VarI32(); break;
        case kFloat: out = r.F32(); break;
        case kFalse: out = false; break;
        case kTrue: out = true; break;
        case kString: out = r.String(kMaxVariantString); break;
        case kVec2: {
            NetVec2 p;
            p.x = r.F32();
            p.y = r.F32();
            out = p;
            break;
        }
        case kVec3: {
            NetVec3 p;
            p.x = r.F32();
            p.y = r.F32();
            p.z = r.F32();
            out = p;
            break;
        }
        case kWholeFloat: out = ReadWhole(r); break;
        case kWholeVec2: {
            NetVec2 p;
            p.x = ReadWhole(r);
            p.y = ReadWhole(r);
            out = p;
            break;
        }
        case kWholeVec3: {
            NetVec3 p;
            p.x = ReadWhole(r);
            p.y = ReadWhole(r);
            p.z = ReadWhole(r);
            out = p;
            break;
        }
        // The tag alone tells how long the payload is, so nothing after an unknown one could be
        // read.
        default: r.Fail(); break;
    }
    return r.Ok();
}

void WriteVariantList(WireWriter& w, const VariantList& list) {
    w.VarU32(uint32_t(list.size()));
    for (const auto& v : list) WriteVariant(w, v);
}

bool ReadVariantList(WireReader& r, VariantList& out) {
    // A failed or oversized count comes back as 0, so the reservation never exceeds
    // kMaxVariantCount and the loop is skipped.
    uint32_t n = r.VarU32Max(kMaxVariantCount);
    out.clear();
    out.reserve(n);
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        Variant v;
        if (ReadVariant(r, v)) out.push_back(std::move(v));
    }
    return r.Ok();
}

bool IsValidPropertyMap(const PropertyMap& props) {
    if (props.size() > kMaxPropertyCount) return false;
    for (const auto& [key, value] : props) {
        if (key.empty() || key.size() > kMaxPropertyKey) return false;
        // Indexes 0 to 3 are int, float, bool and string; 4 and 5 are the vectors.
        if (value.index() > 3) return false;
        if (auto* s = std::get_if<std::string>(&value); s && s->size() > kMaxPropertyString) return false;
    }
    return true;
}

void WritePropertyMap(WireWriter& w, const PropertyMap& props) {
    w.VarU32(uint32_t(props.size()));
    for (const auto& [key, value] : props) {
        w.String(key);
        WriteVariant(w, value);
    }
}

bool ReadPropertyMap(WireReader& r, PropertyMap& out) {
    uint32_t n = r.VarU32Max(kMaxPropertyCount);
    out.clear();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        std::string key = r.String(kMaxPropertyKey);
        Variant value;
        if (!ReadVariant(r, value)) break;
        if (key.empty() || value.index() > 3) {
            r.Fail();
            break;
        }
        // ReadVariant lets strings through up to kMaxVariantString, so the shorter property limit
        // needs its own test here.
        if (auto* s = std::get_if<std::string>(&value); s && s->size() > kMaxPropertyString) {
            r.Fail();
            break;
        }
        // A repeated key replaces the earlier value, so the map can end up with fewer entries than
        // the count announced.
        out[std::move(key)] = std::move(value);
    }
    return r.Ok();
}

}  // namespace kelvane::net
