#pragma once
// Position, Euler rotation (degrees) and scale of a game object, relative to its parent, with the
// ordered list of children. World values compose the parent chain in the play plane: the parent's
// scale and z rotation apply to the child's local position; x and y rotations are carried along.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace kelvane {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { Assign(localPosition_, p, poseVersion_); }
    Vector3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 e) { Assign(localEuler_, e, poseVersion_); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { Assign(localScale_, s, scaleVersion_); }
    // Counters of the changes to the local position and rotation, and to the local scale: whoever
    // keeps a transform's last seen state (the physics world, every step) compares these instead
    // of the values. A write of the value already there changes nothing.
    uint32_t poseVersion() const { return poseVersion_; }
    uint32_t scaleVersion() const { return scaleVersion_; }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 e);
    Vector3 lossyScale() const;
    void Translate(Vector3 d) { SetPosition(position() + d); }
    // Local axes in world space, from the world z rotation.
    Vector3 right() const;
    Vector3 up() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale when worldPositionStays.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return (i >= 0 && i < childCount()) ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

private:
    friend class GameObject;
    friend class Engine;
    void DetachFromParent();
    static void Assign(Vector3& field, Vector3 value, uint32_t& version) {
        if (field == value) return;
        field = value;
        ++version;
    }

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Vector3 localEuler_{};
    Vector3 localScale_{1, 1, 1};
    uint32_t poseVersion_ = 0;
    uint32_t scaleVersion_ = 0;
};

}  // namespace kelvane
