#pragma once
// Small numbers for C++ types, so that per-frame lookups by type (engine services, singletons,
// GetComponent) index a table instead of hashing type names. On this platform a comparison of
// two different type_info objects falls back to comparing their names, so every failed
// dynamic_cast of a component search costs a string comparison or more; the memo below pays it
// once per pair of types.
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace kelvane {

// A fresh slot number, never 0.
size_t NewTypeSlot();

// The slot of the static type T, handed out on first use.
template <class T>
size_t TypeSlot() {
    static const size_t slot = NewTypeSlot();
    return slot;
}

// The slot of a most-derived type, by its type_info; the same type always gets the same slot.
size_t DynamicTypeSlot(const std::type_info& type);

// What a cast from a most-derived type (by its slot) to T gives: the offset of T's subobject,
// or kNoCast when the object is not a T. Kept per thread, so engines on several threads need
// no lock.
constexpr std::ptrdiff_t kNoCast = INTPTR_MIN;
constexpr std::ptrdiff_t kUnknownCast = INTPTR_MIN + 1;

template <class T, class Base>
T* MemoCast(Base* b, size_t dynamicSlot) {
    if (!b) return nullptr;
    if (dynamicSlot == 0) return dynamic_cast<T*>(b);
    thread_local std::vector<std::ptrdiff_t> memo;
    if (dynamicSlot >= memo.size()) memo.resize(dynamicSlot + 32, kUnknownCast);
    std::ptrdiff_t& offset = memo[dynamicSlot];
    if (offset == kUnknownCast) {
        T* t = dynamic_cast<T*>(b);
        offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(b) : kNoCast;
        return t;
    }
    if (offset == kNoCast) return nullptr;
    // The subobject of T sits at a fixed place in every object of one most-derived type.
    return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + offset);
}

}  // namespace kelvane
