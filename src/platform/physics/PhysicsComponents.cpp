// Registration of the physics components and their template fields.
#include "platform/physics/PhysicsComponents.h"

#include "platform/core/Reflect.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

// The enumerations read from their names ("Kinematic", "Horizontal") or their numbers.
namespace {
// The names must stand in the order of the enumerators, numbered from 0, because the position
// found is cast straight to E: with the rigidbody names, "Kinematic" and 1 both give E(1). A
// number outside the list, an unknown name or another JSON type returns false and leaves v as it
// was. Names match exactly, including case.
template <class E>
bool LoadNamedEnum(E& v, const nlohmann::json& j, std::initializer_list<const char*> names) {
    if (j.is_number_integer()) {
        int i = j.get<int>();
        if (i < 0 || i >= int(names.size())) return false;
        v = E(i);
        return true;
    }
    if (!j.is_string()) return false;
    int i = 0;
    for (const char* n : names) {
        if (j.get<std::string>() == n) {
            v = E(i);
            return true;
        }
        ++i;
    }
    return false;
}
}  // namespace

template <>
struct FieldCodec<RigidbodyType2D> {
    static void Save(const RigidbodyType2D& v, nlohmann::ordered_json& j) {
        static const char* names[] = {"Dynamic", "Kinematic", "Static"};
        int i = int(v);
        // A value outside 0 to 2 is written as "Dynamic", so the names array is not read out of
        // bounds.
        j = names[i >= 0 && i < 3 ? i : 0];
    }
    static bool Load(RigidbodyType2D& v, const nlohmann::json& j, const RefContext&) {
        return LoadNamedEnum(v, j, {"Dynamic", "Kinematic", "Static"});
    }
};

template <>
struct FieldCodec<CapsuleDirection2D> {
    static void Save(const CapsuleDirection2D& v, nlohmann::ordered_json& j) {
        j = v == CapsuleDirection2D::Horizontal ? "Horizontal" : "Vertical";
    }
    static bool Load(CapsuleDirection2D& v, const nlohmann::json& j, const RefContext&) {
        // The order fixes the numeric form: 0 loads what "Vertical" loads, and 1 what "Horizontal"
        // loads.
        return LoadNamedEnum(v, j, {"Vertical", "Horizontal"});
    }
};

namespace {
// A pointer to an inherited member has the type of the class that declares it, not T. The casts
// turn both into pointers to members of T, the class being described. Each collider's Reflect
// calls this before adding its own fields.
template <class T>
void ColliderFields(TypeBuilder<T>& t) {
    t.Field("isTrigger", static_cast<bool T::*>(&T::isTrigger)).Field("offset", static_cast<Vector2 T::*>(&T::offset));
}
}  // namespace

void Rigidbody2D::Reflect(TypeBuilder<Rigidbody2D>& t) {
    t.Field("bodyType", &Rigidbody2D::bodyType)
        .Field("mass", &Rigidbody2D::mass)
        .Field("drag", &Rigidbody2D::drag)
        .Field("angularDrag", &Rigidbody2D::angularDrag)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("freezeRotation", &Rigidbody2D::freezeRotation)
        .Field("simulated", &Rigidbody2D::simulated);
}

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
    ColliderFields(t);
    t.Field("size", &BoxCollider2D::size);
}

void CircleCollider2D::Reflect(TypeBuilder<CircleCollider2D>& t) {
    ColliderFields(t);
    t.Field("radius", &CircleCollider2D::radius);
}

void CapsuleCollider2D::Reflect(TypeBuilder<CapsuleCollider2D>& t) {
    ColliderFields(t);
    t.Field("size", &CapsuleCollider2D::size).Field("direction", &CapsuleCollider2D::direction);
}

void RegisterPhysicsComponents() {
    // Register<T> runs Reflect again on a second call; register once.
    if (TypeRegistry::Default().Find("Rigidbody2D")) return;
    // Finding Rigidbody2D stands for all four types in the check above, so they have to be
    // registered together here.
    Register<Rigidbody2D>("Rigidbody2D");
    Register<BoxCollider2D>("BoxCollider2D");
    Register<CircleCollider2D>("CircleCollider2D");
    Register<CapsuleCollider2D>("CapsuleCollider2D");
}

}  // namespace kelvane
