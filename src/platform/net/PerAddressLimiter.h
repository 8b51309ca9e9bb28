#pragma once
// Token buckets keyed by a peer's address (IPv4, as the transports report it; 0 when unknown):
// a burst, then a steady rate. Buckets that have refilled to the burst are forgotten, so the
// table only holds addresses seen recently.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>

namespace kelvane::net {

class PerAddressLimiter {
public:
    PerAddressLimiter(double burst, double perSecond) : burst_(burst), rate_(perSecond) {}

    // Takes one token for address at `now` (seconds); false when its bucket is empty.
    bool Take(uint32_t address, double now) {
        Prune(now);
        auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
        Bucket& b = it->second;
        if (!fresh) Refill(b, now);
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }
    size_t Size() const { return buckets_.size(); }

private:
    struct Bucket {
        double tokens;
        double at;
    };
    void Refill(Bucket& b, double now) const {
        if (now > b.at) b.tokens = std::min(burst_, b.tokens + (now - b.at) * rate_);
        b.at = now;
    }
    // At most once a minute: forgets the buckets that are full again.
    void Prune(double now) {
        if (now - prunedAt_ < 60) return;
        prunedAt_ = now;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            Refill(it->second, now);
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }

    double burst_, rate_;
    double prunedAt_ = 0;
    std::unordered_map<uint32_t, Bucket> buckets_;
};

}  // namespace kelvane::net
