#pragma once
// A notice a lower layer raises and higher layers subscribe to, so the lower one never names the
// classes that listen. Each handler is filed under its subscriber's id; a subscriber removes its
// handlers (usually in OnDestroy) with Unsubscribe. Handlers may subscribe or unsubscribe while
// the event is raised: one removed during a raise is not called any more, one added is called
// from the next raise on.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kelvane {

using ObjectId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void Subscribe(ObjectId subscriber, Handler handler) {
        entries_.push_back({++serial_, subscriber, std::move(handler)});
    }
    // Removes every handler of the subscriber.
    void Unsubscribe(ObjectId subscriber) {
        std::erase_if(entries_, [subscriber](const Entry& e) { return e.subscriber == subscriber; });
    }
    void Raise(Args... args) {
        const uint64_t last = serial_;
        std::vector<Entry> snapshot = entries_;
        for (Entry& e : snapshot) {
            if (e.serial > last || !Subscribed(e.serial)) continue;
            e.handler(args...);
        }
    }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t serial;
        ObjectId subscriber;
        Handler handler;
    };
    bool Subscribed(uint64_t serial) const {
        for (const Entry& e : entries_)
            if (e.serial == serial) return true;
        return false;
    }

    std::vector<Entry> entries_;
    uint64_t serial_ = 0;
};

}  // namespace kelvane
