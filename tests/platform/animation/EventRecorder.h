/*
 * Turns the animation events that reach a game object into an ordered list, which tests compare
 * with the sequence they expect. Reflect binds each event name to a method, and these methods pass
 * their text to Note. Note appends one entry to log and one to times, so both vectors match by
 * index as long as they are cleared together. RegisterForTests comes first in a test, before a
 * template names the recorder or a component is added.
 */
#pragma once
// A behaviour that answers every animation event name the game's controllers use and writes
// "Name" or "Name:arg" into a log, with the animator's normalized time at the call.
#include <string>
#include <vector>

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/Animator.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Reflect.h"

namespace kelvane::animtest {

struct EventRecorder : Behaviour {
    std::vector<std::string> log;
    std::vector<float> times;  // the animator's normalized time at each call

    // Looks the animator up at each call, so the recorder may be added before the animator is.
    // Without one, -1 is stored to keep times as long as log.
    void Note(std::string entry) {
        log.push_back(std::move(entry));
        Animator* a = GetComponent<Animator>();
        times.push_back(a ? a->normalizedTime() : -1.0f);
    }
    // An empty argument leaves out the colon: the wolf's attack logs "PlayerCustomEvent", a
    // character's slash "PlayerCustomEvent:Slash".
    void PlayerCustomEvent(std::string arg) { Note(arg.empty() ? "PlayerCustomEvent" : "PlayerCustomEvent:" + arg); }
    void EnemyAnimationEvent(std::string arg) { Note("EnemyAnimationEvent:" + arg); }
    // Writes the bare argument without the event name, unlike the other methods that take one.
    void Log(std::string arg) { Note(arg); }
    void EndSlash() { Note("EndSlash"); }
    void EndOfCharge() { Note("EndOfCharge"); }
    void AttackStart() { Note("AttackStart"); }
    void EndAttackEvent() { Note("EndAttackEvent"); }
    void StartAttack() { Note("StartAttack"); }
    void EndAttack() { Note("EndAttack"); }
    void Drop() { Note("Drop"); }
    void SecondAttackMove() { Note("SecondAttackMove"); }
    void SkillRelease() { Note("SkillRelease"); }
    void JumpAttackRelease() { Note("JumpAttackRelease"); }
    void Explosion() { Note("Explosion"); }

    // A new event needs both a method and an entry here, with the string spelled exactly as in the
    // controller's clip.
    static void Reflect(TypeBuilder<EventRecorder>& t) {
        t.Message("PlayerCustomEvent", &EventRecorder::PlayerCustomEvent)
            .Message("EnemyAnimationEvent", &EventRecorder::EnemyAnimationEvent)
            .Message("Log", &EventRecorder::Log)
            .Message("EndSlash", &EventRecorder::EndSlash)
            .Message("EndOfCharge", &EventRecorder::EndOfCharge)
            .Message("AttackStart", &EventRecorder::AttackStart)
            .Message("EndAttackEvent", &EventRecorder::EndAttackEvent)
            .Message("StartAttack", &EventRecorder::StartAttack)
            .Message("EndAttack", &EventRecorder::EndAttack)
            .Message("Drop", &EventRecorder::Drop)
            .Message("SecondAttackMove", &EventRecorder::SecondAttackMove)
            .Message("SkillRelease", &EventRecorder::SkillRelease)
            .Message("JumpAttackRelease", &EventRecorder::JumpAttackRelease)
            .Message("Explosion", &EventRecorder::Explosion);
    }
};

// Called again for each test that needs it, while the default registry lives as long as the
// process; the lookup keeps the recorder from being registered twice.
inline void RegisterForTests() {
    RegisterAnimationComponents();
    if (!TypeRegistry::Default().Find(std::type_index(typeid(EventRecorder))))
        Register<EventRecorder>("AnimEventRecorder");
}

}  // namespace kelvane::animtest
