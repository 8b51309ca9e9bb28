/*
 * Computes world poses on demand by recursing up the parent chain, with no cached world values.
 * World-space setters convert to local values and go through the local setters, which advance the
 * version counters. Parent and child links are plain pointers in both directions, and SetParent
 * and DetachFromParent keep the two sides in step.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace kelvane {

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

// Scales, then rotates, then moves. With this transform at (10, 0, 0), scale 2 and z rotation 180,
// local (1, 0, 0) becomes (2, 0), then (-2, 0), then world (8, 0, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 s = lossyScale();
    Vector3 e = eulerAngles();
    Vector2 xy = Mathf::Rotate({local.x * s.x, local.y * s.y}, e.z);
    Vector3 p = position();
    return {p.x + xy.x, p.y + xy.y, p.z + local.z * s.z};
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 s = lossyScale();
    Vector3 p = position();
    Vector2 xy = Mathf::Rotate({world.x - p.x, world.y - p.y}, -eulerAngles().z);
    // An axis scaled to 0 cannot be inverted; it yields 0 instead of infinity or NaN.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(xy.x, s.x), div(xy.y, s.y), div(world.z - p.z, s.z)};
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Vector3 Transform::eulerAngles() const {
    if (!parent_) return localEuler_;
    Vector3 pe = parent_->eulerAngles();
    return {localEuler_.x, localEuler_.y, pe.z + localEuler_.z};
}

void Transform::SetEulerAngles(Vector3 e) {
    if (!parent_) {
        SetLocalEulerAngles(e);
        return;
    }
    // Only z is inherited, so only z is converted: world 90 under a parent at 30 is stored as 60.
    SetLocalEulerAngles({e.x, e.y, e.z - parent_->eulerAngles().z});
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    return Vector3::Scale(parent_->lossyScale(), localScale_);
}

Vector3 Transform::right() const {
    Vector2 r = Mathf::Rotate({1, 0}, eulerAngles().z);
    return {r.x, r.y, 0};
}

Vector3 Transform::up() const {
    Vector2 u = Mathf::Rotate({0, 1}, eulerAngles().z);
    return {u.x, u.y, 0};
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // no cycles
    // World values and the active state depend on the old parent chain, so they are read before
    // detaching.
    Vector3 wp = position(), we = eulerAngles(), ws = lossyScale();
    bool wasActive = owner_->activeInHierarchy();
    DetachFromParent();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetEulerAngles(we);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // World scale 6 under a parent scale of 2 is stored as 3. Under a parent scale of 0 the
        // world value itself is stored.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    // Comes last so the owner sees the new parent and can compare its activity with the earlier
    // state.
    owner_->OnParentChanged(wasActive);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_->RootSiblingIndex();
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so the index counts the other siblings. SetAsLastSibling relies
    // on this: with three children its huge index becomes 2, the end.
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}

// An empty path returns this transform, and empty parts are skipped, so "A//B" equals "A/B". Among
// children of the same name the first is taken, without trying the others if the rest of the path
// fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!t->parent_) return nullptr;
            t = t->parent_;
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as a child of itself; SetParent uses the walk to
// keep the chain finite.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace kelvane
