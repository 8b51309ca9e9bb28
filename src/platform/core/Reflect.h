/*
 * Turns a class's member pointers into the type-erased loaders, savers and handlers kept in its
 * TypeInfo. Register adds the type to the default TypeRegistry, then lets T::Reflect fill the
 * entry through a TypeBuilder. Field picks a FieldCodec by the member's type at compile time, so a
 * type without a codec fails to build. The stored lambdas take a Behaviour and cast it to T
 * unchecked, so an entry must be used just with objects of its own type.
 */
#pragma once
// Declaring a component type: include this in the .cpp that registers a class.
//
//   void Player::Reflect(TypeBuilder<Player>& t) {
//       t.Field("speed", &Player::speed).Field("hpbar", &Player::hpbar)
//        .Message("EndSlash", &Player::EndSlash)
//        .Call("InitRPC", &Player::InitRPC);
//   }
//   Register<Player>("Player");
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace kelvane {

// How a field's type reads from and writes to JSON. References are written as paths.
template <class T, class = void>
struct FieldCodec;

// The scalar and string codecs share one contract: Load returns false on a JSON value of the wrong
// kind and leaves the field as it was.
template <>
struct FieldCodec<bool> {
    static void Save(const bool& v, nlohmann::ordered_json& j) { j = v; }
    static bool Load(bool& v, const nlohmann::json& j, const RefContext&) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Save(const T& v, nlohmann::ordered_json& j) { j = v; }
    static bool Load(T& v, const nlohmann::json& j, const RefContext&) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            v = j.get<T>();
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // Accepts a float just when it is whole: 3.0 loads as 3, while 3.5 is refused instead
            // of being rounded.
            if (d != double(T(d))) return false;
            v = T(d);
            return true;
        }
        return false;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Save(const T& v, nlohmann::ordered_json& j) { j = v; }
    static bool Load(T& v, const nlohmann::json& j, const RefContext&) {
        if (!j.is_number()) return false;
        v = j.get<T>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    // Enums are stored as their number, so renumbering enumerators changes what saved data means.
    static void Save(const T& v, nlohmann::ordered_json& j) { j = int(v); }
    static bool Load(T& v, const nlohmann::json& j, const RefContext&) {
        if (!j.is_number_integer()) return false;
        v = T(j.get<int>());
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static void Save(const std::string& v, nlohmann::ordered_json& j) { j = v; }
    static bool Load(std::string& v, const nlohmann::json& j, const RefContext&) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
};

bool LoadFloats(const nlohmann::json& j, float* out, int n);

template <>
struct FieldCodec<Vector2> {
    static void Save(const Vector2& v, nlohmann::ordered_json& j) { j = {v.x, v.y}; }
    // Treats the members from x on as an array of 2 floats, which ties this codec to the member
    // order of Vector2.
    static bool Load(Vector2& v, const nlohmann::json& j, const RefContext&) { return LoadFloats(j, &v.x, 2); }
};
template <>
struct FieldCodec<Vector3> {
    static void Save(const Vector3& v, nlohmann::ordered_json& j) { j = {v.x, v.y, v.z}; }
    static bool Load(Vector3& v, const nlohmann::json& j, const RefContext&) { return LoadFloats(j, &v.x, 3); }
};
template <>
struct FieldCodec<Color> {
    static void Save(const Color& v, nlohmann::ordered_json& j) { j = {v.r, v.g, v.b, v.a}; }
    static bool Load(Color& v, const nlohmann::json& j, const RefContext&);
};

// Object references: a path (see RefContext), or null.
template <>
struct FieldCodec<GameObject*> {
    // IsReference looks for this flag, and Field copies the answer into FieldInfo::reference.
    static constexpr bool reference = true;
    // Save gets no RefContext to build a path from, so it writes null whatever the pointer holds.
    static void Save(GameObject* const&, nlohmann::ordered_json& j) { j = nullptr; }
    static bool Load(GameObject*& v, const nlohmann::json& j, const RefContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        v = ctx.Resolve(j.get<std::string>());
        return true;
    }
};
template <>
struct FieldCodec<Transform*> {
    static constexpr bool reference = true;
    static void Save(Transform* const&, nlohmann::ordered_json& j) { j = nullptr; }
    static bool Load(Transform*& v, const nlohmann::json& j, const RefContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        GameObject* g = ctx.Resolve(j.get<std::string>());
        // A path that resolves to no object gives a null field and still counts as loaded; false
        // is kept for JSON of the wrong kind.
        v = g ? &g->transform() : nullptr;
        return true;
    }
};
// Covers pointers to Behaviour and classes derived from it. The path names the object, and the
// field's own type T selects the component on it.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
    static constexpr bool reference = true;
    static void Save(T* const&, nlohmann::ordered_json& j) { j = nullptr; }
    static bool Load(T*& v, const nlohmann::json& j, const RefContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        GameObject* g = ctx.Resolve(j.get<std::string>());
        v = g ? g->GetComponent<T>() : nullptr;
        return true;
    }
};

template <class T, class = void>
struct IsReference : std::false_type {};
// Chosen when the codec has a `reference` member; other codecs, such as the one for int, fall back
// to the false primary template.
template <class T>
struct IsReference<T, std::void_t<decltype(FieldCodec<T>::reference)>> : std::bool_constant<FieldCodec<T>::reference> {
};

template <class T>
struct FieldCodec<std::vector<T>> {
    // A list takes the flag of its elements, also when nested: a vector of vectors of GameObject*
    // is a reference too.
    static constexpr bool reference = IsReference<T>::value;
    static void Save(const std::vector<T>& v, nlohmann::ordered_json& j) {
        j = nlohmann::ordered_json::array();
        for (const T& e : v) {
            nlohmann::ordered_json x;
            FieldCodec<T>::Save(e, x);
            j.push_back(std::move(x));
        }
    }
    static bool Load(std::vector<T>& v, const nlohmann::json& j, const RefContext& ctx) {
        if (!j.is_array()) return false;
        // Elements load into a separate list, so one bad element fails the whole field and leaves
        // the old contents in place.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<T>::Load(out[i], j[i], ctx)) return false;
        v = std::move(out);
        return true;
    }
};

// Unpacks a replicated call's arguments into a member function's parameters.
template <class T, class... A>
CallHandler MakeCallHandler(void (T::*fn)(A...)) {
    return [fn](Behaviour& b, const ValueList& args) {
        size_t i = 0;
        [[maybe_unused]] auto next = [&]<class P>() -> P {
            using D = std::decay_t<P>;
            // A missing argument is read from an empty Value, and surplus ones are ignored. With
            // fn(int, float) and one argument, the int comes from args[0] and the float from
            // Value{}.
            Value v = i < args.size() ? args[i] : Value{};
            ++i;
            if constexpr (std::is_enum_v<D>) return D(ValueAs<int>(v));
            else return ValueAs<D>(v);
        };
        // Braced init keeps argument evaluation in order.
        std::tuple<std::decay_t<A>...> tup{next.template operator()<A>()...};
        // The tuple owns decayed copies and passes them as lvalues, so a const std::string&
        // parameter is valid during the call and must not be kept.
        std::apply([&](auto&&... xs) { (static_cast<T&>(b).*fn)(xs...); }, tup);
    };
}

// Writes straight into the TypeInfo it was given, which must outlive it. Field, Message, Call and
// Base return the builder so that declarations can be chained.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.reference = IsReference<F>::value;
        // The lambdas hold the member pointer, not an object, so one FieldInfo serves all
        // instances of T. Saving creates the key in `out` under the field's name.
        f.save = [member, name](const Behaviour& b, nlohmann::ordered_json& out) {
            FieldCodec<F>::Save(static_cast<const T&>(b).*member, out[name]);
        };
        f.load = [member](Behaviour& b, const nlohmann::json& j, const RefContext& ctx) {
            return FieldCodec<F>::Load(static_cast<T&>(b).*member, j, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class Fn>
    TypeBuilder& Message(std::string name, Fn fn) {
        // The signature of fn selects the Add overload and so the argument conversion. T is given
        // explicitly, which lets a member function inherited from a base class convert.
        info_.messages.Add<T>(std::move(name), fn);
        return *this;
    }
    template <class... A>
    TypeBuilder& Call(std::string name, void (T::*fn)(A...)) {
        // Declaring the same name again replaces the earlier handler.
        info_.calls[std::move(name)] = MakeCallHandler<T>(fn);
        return *this;
    }
    // Inherits the fields, messages and calls of a registered base class (register it first).
    template <class B>
    TypeBuilder& Base() {
        const TypeInfo* b = TypeRegistry::Default().Find(std::type_index(typeid(B)));
        // An unregistered base is skipped silently, so the registration order decides whether its
        // members are inherited.
        if (!b) return *this;
        // Base fields go in front of those declared so far, wherever Base() stands in the chain.
        // For messages and calls, names the class has already declared win over the base's.
        std::vector<FieldInfo> fields = b->fields;
        fields.insert(fields.end(), info_.fields.begin(), info_.fields.end());
        info_.fields = std::move(fields);
        info_.messages.MergeFrom(b->messages);
        for (auto& [k, v] : b->calls) info_.calls.try_emplace(k, v);
        return *this;
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

// Registers T under a name, calling T::Reflect(TypeBuilder<T>&) when T has one. Registering a
// type again returns the first registration unchanged.
template <class T>
TypeInfo& Register(std::string name) {
    if (TypeInfo* existing = TypeRegistry::Default().FindMutable(std::type_index(typeid(T)))) return *existing;
    TypeInfo& info = TypeRegistry::Default().Add(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
    // Filled in before Reflect runs, so a Reflect that uses info() already finds the hooks there.
    info.hooks = HooksOf<T>();
    // The test is made with TypeBuilder<T>, so a Reflect inherited from a base that takes
    // TypeBuilder<Base>& does not match, and T is then registered without fields.
    if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) {
        TypeBuilder<T> b(info);
        T::Reflect(b);
    }
    return info;
}

}  // namespace kelvane
