/*
 * Turns a direction into one of four views and passes animation requests to the Animator on the
 * same object. Awake makes sure there is an Animator, then snaps the direction to an axis and
 * shows the matching view; SetDirection repeats those last two steps. The facing has no field of
 * its own but is worked out from direction when asked for. Views, named parts and the Animator are
 * likewise looked up on each call, so callers must expect null when one is absent.
 */
#include "platform/animation/CharacterRig.h"

#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/core/Reflect.h"

namespace kelvane {

namespace {

// Depth-first, in child order, through inactive objects too.
GameObject* FindBelow(const Transform& root, std::string_view name) {
    // A child is tested before its own subtree, and that subtree before the next sibling. With
    // duplicate names, a deep match under the first child therefore wins over the second child
    // itself. The root is not tested.
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (GameObject* g = FindBelow(*c, name)) return g;
    }
    return nullptr;
}

// Lives at namespace scope because expression() returns a reference, which must stay valid after
// the call.
const std::string kNone;

}  // namespace

void CharacterRig::Reflect(TypeBuilder<CharacterRig>& t) {
    t.Field("controller", &CharacterRig::controller)
        .Field("direction", &CharacterRig::direction)
        .Field("bodyParts", &CharacterRig::bodyParts)
        .Field("bowParts", &CharacterRig::bowParts)
        .Field("meleeWeaponParts", &CharacterRig::meleeWeaponParts)
        .Field("shieldParts", &CharacterRig::shieldParts)
        .Field("faceName", &CharacterRig::faceName);
}

void CharacterRig::Awake() {
    Animator* a = animator();
    if (!a) a = gameObject().AddComponent<Animator>();
    if (a->controller.empty()) a->SetController(controller);
    // Template data may hold a vector of any length: (3,-1) becomes (1,0), while a zero or
    // non-finite one falls back to facing down.
    bool usable = (direction.x != 0 || direction.y != 0) && std::isfinite(direction.x) && std::isfinite(direction.y);
    direction = usable ? DirectionOf(FacingOf(direction)) : Vector2{0, -1};
    ApplyFacing();
}

CharacterRig::Facing CharacterRig::FacingOf(Vector2 d) {
    // The comparison is strict, so a tie goes to the vertical axis: (1,1) gives Back, (2,-1) gives
    // Right. The zero vector ends as Front.
    if (std::fabs(d.x) > std::fabs(d.y)) return d.x < 0 ? Facing::Left : Facing::Right;
    return d.y > 0 ? Facing::Back : Facing::Front;
}

Vector2 CharacterRig::DirectionOf(Facing f) {
    switch (f) {
        case Facing::Front: return {0, -1};
        case Facing::Back: return {0, 1};
        case Facing::Left: return {-1, 0};
        case Facing::Right: return {1, 0};
    }
    return {0, -1};
}

CharacterRig::Facing CharacterRig::facing() const { return FacingOf(direction); }

void CharacterRig::SetDirection(Vector2 dir) {
    if (dir.x == 0 && dir.y == 0) return;
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y)) return;
    direction = DirectionOf(FacingOf(dir));
    ApplyFacing();
}

void CharacterRig::ApplyFacing() {
    int active = activeViewIndex();
    // Hide first, then show, so no moment has two views up.
    for (int i = 0; i < kViewCount; ++i)
        if (GameObject* v = view(i); v && i != active) v->SetActive(false);
    // If this facing has no view, the others are already hidden by now and none is shown.
    if (GameObject* v = view(active)) v->SetActive(true);
}

GameObject* CharacterRig::view(int index) const {
    if (index < 0 || index >= kViewCount) return nullptr;
    Transform* t = transform().GetChild(index);
    return t ? &t->gameObject() : nullptr;
}

Animator* CharacterRig::animator() const { return GetComponent<Animator>(); }

void CharacterRig::SetState(RigState s) {
    if (Animator* a = animator()) a->SetInteger("State", int(s));
}

RigState CharacterRig::state() const {
    Animator* a = animator();
    // The integer is cast unchecked, so a controller value outside the named states comes through
    // as it is.
    return a ? RigState(a->GetInteger("State")) : RigState::Idle;
}

void CharacterRig::SetActing(bool on) {
    if (Animator* a = animator()) a->SetBool("Action", on);
}

bool CharacterRig::acting() const {
    Animator* a = animator();
    return a && a->GetBool("Action");
}

void CharacterRig::PlaySlash() { SetTrigger("Slash"); }
void CharacterRig::PlayHeavySlash() { SetTrigger("HeavySlash"); }
void CharacterRig::PlayBowShot() { SetTrigger("BowShot"); }
void CharacterRig::PlayEvade() { SetTrigger("Evade"); }

void CharacterRig::SetTrigger(std::string_view name) {
    if (Animator* a = animator()) a->SetTrigger(name);
}

void CharacterRig::SetSpeed(float s) {
    if (Animator* a = animator()) a->SetSpeed(s);
}

float CharacterRig::speed() const {
    Animator* a = animator();
    return a ? a->GetSpeed() : 0.0f;
}

void CharacterRig::SetExpression(std::string_view name) {
    for (int i = 0; i < kViewCount; ++i) SetExpression(i, name);
}

void CharacterRig::SetExpression(int viewIndex, std::string_view name) {
    if (viewIndex < 0 || viewIndex >= kViewCount) return;
    // Stored before the lookup, so expression() reports the last name requested even when this
    // view has no face or no such child.
    expressions_[viewIndex] = std::string(name);
    GameObject* face = Anchor(viewIndex, faceName);
    if (!face) return;
    // The search runs through all children, so the last of several with the same name is chosen,
    // unlike FindBelow, which returns the first.
    const Transform* match = nullptr;
    for (Transform* c : face->transform().children())
        if (c->gameObject().name() == name) match = c;
    // A look without this expression keeps showing what it showed.
    if (!match) return;
    for (Transform* c : face->transform().children()) c->gameObject().SetActive(c == match);
}

const std::string& CharacterRig::expression(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= kViewCount) return kNone;
    return expressions_[viewIndex];
}

GameObject* CharacterRig::Anchor(int viewIndex, std::string_view name) const {
    GameObject* v = view(viewIndex);
    return v ? FindBelow(v->transform(), name) : nullptr;
}

GameObject* CharacterRig::BodyPart(int viewIndex, int partIndex) const {
    if (partIndex < 0 || partIndex >= int(bodyParts.size())) return nullptr;
    return Anchor(viewIndex, bodyParts[size_t(partIndex)]);
}

// Names the view lacks are skipped, so positions can shift: without "Hair", entry 1 of the default
// body parts is "Eyes". Use BodyPart when the index matters.
std::vector<GameObject*> CharacterRig::Parts(int viewIndex, const std::vector<std::string>& names) const {
    std::vector<GameObject*> out;
    for (const std::string& n : names)
        if (GameObject* g = Anchor(viewIndex, n)) out.push_back(g);
    return out;
}

std::vector<GameObject*> CharacterRig::BodyParts(int viewIndex) const { return Parts(viewIndex, bodyParts); }
std::vector<GameObject*> CharacterRig::Bows(int viewIndex) const { return Parts(viewIndex, bowParts); }
std::vector<GameObject*> CharacterRig::Shields(int viewIndex) const { return Parts(viewIndex, shieldParts); }

GameObject* CharacterRig::Bow(int viewIndex) const {
    auto v = Bows(viewIndex);
    return v.empty() ? nullptr : v.front();
}

// Looks only for the first listed name. Bow and Shield instead fall through to the next listed
// part that the view has.
GameObject* CharacterRig::PrimaryMeleeWeapon(int viewIndex) const {
    return meleeWeaponParts.empty() ? nullptr : Anchor(viewIndex, meleeWeaponParts.front());
}

GameObject* CharacterRig::Shield(int viewIndex) const {
    auto v = Shields(viewIndex);
    return v.empty() ? nullptr : v.front();
}

}  // namespace kelvane
