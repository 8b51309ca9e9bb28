#pragma once
// The four-direction character rig used by player characters, goblins and the lobby roster.
//
// Views: the object's first four children are its views, by sibling index 0 front (facing down),
// 1 back (up), 2 left, 3 right. Exactly the view of the current facing is active; the others are
// hidden. Each view holds the body-part, bow, melee-weapon and shield objects of that look, found by
// name anywhere below the view (active or not), so the game can place things at them, tint them or
// show and hide them. A view may hold a "Face" object whose children are named after expressions
// ("Default", "Angry", "Dead", "Happy" …): setting an expression shows that child and hides its
// siblings.
//
// Animation: the rig drives the Animator on the same object (adding one with the rig's
// `controller` when there is none) through the controller's parameters: the int "State" (see
// RigState), the bool "Action" (the acting flag: an action clip that ends while it is set holds the
// Ready pose), and the triggers "Slash", "HeavySlash", "BowShot" and "Evade". The game fires its
// own named triggers ("release", "charge", "dance" …) through SetTrigger. Action clips are not cut
// short by other actions or by Idle/Run, so their end events always fire; only death and the
// victory dance cut into them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/RigState.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

class Animator;
template <class T>
class TypeBuilder;

class CharacterRig : public Behaviour {
public:
    enum class Facing { Front = 0, Back = 1, Left = 2, Right = 3 };
    static constexpr int kViewCount = 4;

    // Fields (template data).
    std::string controller = "character4d";  // used when the object's Animator names none
    Vector2 direction{0, -1};                // facing at creation; the current facing afterwards
    // Body parts in rig order: the sixth (index 5) is the striking hand, the seventh the other hand.
    std::vector<std::string> bodyParts{"Head", "Hair", "Eyes", "Mouth", "Body", "HandR", "HandL", "LegR", "LegL"};
    std::vector<std::string> bowParts{"Bow"};
    std::vector<std::string> meleeWeaponParts{"MeleeWeapon"};  // the first is the primary one
    std::vector<std::string> shieldParts{"Shield"};
    std::string faceName = "Face";

    static void Reflect(TypeBuilder<CharacterRig>& t);

    // Facing. A direction faces along its larger axis (vertical on a tie); the zero vector is
    // ignored. direction() is then exactly one of (0,-1), (0,1), (-1,0), (1,0).
    void SetDirection(Vector2 dir);
    Vector2 GetDirection() const { return direction; }
    Facing facing() const;
    static Facing FacingOf(Vector2 dir);
    static Vector2 DirectionOf(Facing f);
    GameObject* view(int index) const;  // null when the object has fewer children
    int activeViewIndex() const { return int(facing()); }
    GameObject* activeView() const { return view(activeViewIndex()); }

    // Animation.
    Animator* animator() const;
    void SetState(RigState s);
    RigState state() const;
    void SetActing(bool on);
    bool acting() const;
    void PlaySlash();
    void PlayHeavySlash();
    void PlayBowShot();
    void PlayEvade();
    void PlayDeath() { SetState(RigState::Death); }
    void SetTrigger(std::string_view name);
    void SetSpeed(float s);
    float speed() const;

    // Expressions, per view.
    void SetExpression(std::string_view name);  // every view
    void SetExpression(int viewIndex, std::string_view name);
    const std::string& expression(int viewIndex) const;

    // Anchors of a view (null or empty when the view or the part is missing).
    GameObject* Anchor(int viewIndex, std::string_view name) const;
    GameObject* BodyPart(int viewIndex, int partIndex) const;  // bodyParts[partIndex] in that view
    std::vector<GameObject*> BodyParts(int viewIndex) const;   // the ones the view has, in rig order
    GameObject* Bow(int viewIndex) const;
    std::vector<GameObject*> Bows(int viewIndex) const;
    GameObject* PrimaryMeleeWeapon(int viewIndex) const;
    GameObject* Shield(int viewIndex) const;
    std::vector<GameObject*> Shields(int viewIndex) const;

    void Awake() override;

private:
    void ApplyFacing();
    std::vector<GameObject*> Parts(int viewIndex, const std::vector<std::string>& names) const;

    std::string expressions_[kViewCount]{"Default", "Default", "Default", "Default"};
};

}  // namespace kelvane
