/*
 * Hands out process-wide slot numbers from one atomic counter starting at 1, either fresh or
 * remembered per runtime type.
 */
#include "platform/core/TypeSlot.h"

#include <atomic>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace kelvane {

namespace {
std::atomic<size_t> gNextSlot{1};
}  // namespace

size_t NewTypeSlot() { return gNextSlot.fetch_add(1, std::memory_order_relaxed); }

size_t DynamicTypeSlot(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, size_t> slots;
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, added] = slots.try_emplace(std::type_index(type), 0);
    // Only a new type takes a number; later calls return the stored one.
    if (added) it->second = NewTypeSlot();
    return it->second;
}

}  // namespace kelvane
