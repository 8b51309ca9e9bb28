#pragma once
// A map from object or component ids to their entries, looked up many times per frame (contacts,
// network messages, tweens and deferred calls all keep ids, not pointers). Ids are never 0 and
// are handed out in sequence, so an open table with a multiplicative hash finds one in a single
// probe most of the time, in one array.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvane {

template <class V>
class IdTable {
public:
    // The entry for `id`, or null.
    V* Find(uint64_t id) {
        if (count_ == 0 || id == 0) return nullptr;
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == id) return &s.value;
            if (s.key == 0) return nullptr;
        }
    }
    const V* Find(uint64_t id) const { return const_cast<IdTable*>(this)->Find(id); }
    bool Contains(uint64_t id) const { return Find(id) != nullptr; }

    // Sets the entry for `id` (not 0), adding it when new.
    void Set(uint64_t id, V value) {
        if (V* v = Find(id)) {
            *v = std::move(value);
            return;
        }
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Place(id, std::move(value));
        count_++;
    }

    // Removes the entry for `id` and returns its value (a default one when there was none).
    V Take(uint64_t id) {
        if (count_ == 0 || id == 0) return V{};
        size_t i = Home(id);
        while (slots_[i].key != id) {
            if (slots_[i].key == 0) return V{};
            i = (i + 1) & mask_;
        }
        V out = std::move(slots_[i].value);
        // Shift later members of the probe run back, so no lookup needs a marker for the gap.
        for (size_t j = (i + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            // Move j into the gap at i unless its home lies cyclically within (i, j].
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i] = Slot{};
        count_--;
        return out;
    }

    void Clear() {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        uint64_t key = 0;
        V value{};
    };

    size_t Home(uint64_t id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> shift_) & mask_; }

    void Place(uint64_t id, V value) {
        size_t i = Home(id);
        while (slots_[i].key != 0) i = (i + 1) & mask_;
        slots_[i].key = id;
        slots_[i].value = std::move(value);
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        slots_ = std::vector<Slot>(capacity);
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) shift_--;
        for (Slot& s : old)
            if (s.key != 0) Place(s.key, std::move(s.value));
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 64;
    size_t count_ = 0;
};

}  // namespace kelvane
