/*
 * Maps names to type-erased handlers so that data can call member functions. Add wraps a member
 * function in a lambda that casts the Behaviour to the class and converts the argument to the
 * parameter type. Find then hands the wrapper to the caller, who supplies the object and a
 * MessageArg.
 */
#pragma once
// Named operations called from data: animation events and scene-bound action lists.
// A handler takes at most one argument (string, int or float). An unknown name does nothing.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace kelvane {

class Behaviour;

struct MessageArg {
    // monostate comes first, so a default-constructed argument is empty.
    std::variant<std::monostate, int, float, std::string> value;

    MessageArg() = default;
    MessageArg(int v) : value(v) {}
    MessageArg(float v) : value(v) {}
    MessageArg(std::string v) : value(std::move(v)) {}
    MessageArg(const char* v) : value(std::string(v)) {}

    bool empty() const { return std::holds_alternative<std::monostate>(value); }
    int AsInt() const;
    float AsFloat() const;
    std::string AsString() const;
};

// A per-class table: name -> member function.
class MessageTable {
public:
    using Handler = std::function<void(Behaviour&, const MessageArg&)>;

    // A name that is already present gets the new handler in place of the old one.
    void Set(std::string name, Handler h) { handlers_[std::move(name)] = std::move(h); }
    const Handler* Find(std::string_view name) const {
        auto it = handlers_.find(std::string(name));
        return it == handlers_.end() ? nullptr : &it->second;
    }
    // try_emplace skips names already here, so a derived class keeps its own handler over the
    // base's.
    void MergeFrom(const MessageTable& base) {
        for (auto& [k, v] : base.handlers_) handlers_.try_emplace(k, v);
    }
    size_t size() const { return handlers_.size(); }

    template <class T>
    void Add(std::string name, void (T::*fn)()) {
        // The cast is unchecked: the object passed in must really be a T. Any argument is ignored.
        Set(std::move(name), [fn](Behaviour& b, const MessageArg&) { (static_cast<T&>(b).*fn)(); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(int)) {
        Set(std::move(name), [fn](Behaviour& b, const MessageArg& a) { (static_cast<T&>(b).*fn)(a.AsInt()); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(float)) {
        Set(std::move(name), [fn](Behaviour& b, const MessageArg& a) { (static_cast<T&>(b).*fn)(a.AsFloat()); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(std::string)) {
        Set(std::move(name), [fn](Behaviour& b, const MessageArg& a) { (static_cast<T&>(b).*fn)(a.AsString()); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(const std::string&)) {
        // The string from AsString() is a temporary that lives until the call returns, so fn must
        // copy it to keep it.
        Set(std::move(name), [fn](Behaviour& b, const MessageArg& a) { (static_cast<T&>(b).*fn)(a.AsString()); });
    }

private:
    std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace kelvane
