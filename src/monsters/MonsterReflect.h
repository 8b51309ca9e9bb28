/*
 * Builds the reflection tables for the kinds derived from MonsterBody, so the shared fields are
 * listed once and keep one order. ReflectBodyFields writes the common fields and animation
 * messages and calls two hooks on the way; ReflectMonster adds the replicated calls of the
 * CommonMonster family on top.
 */
#pragma once
// Field, message and call tables of the monster-rig kinds, shared by their registrations.
// Include only from the .cpp files that register a kind.
#include "monsters/CommonMonster.h"
#include "platform/animation/MonsterRig.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace kelvane {

// The body's fields in the monster's declaration order; `afterPower` and `afterAttackObject`
// add a kind's own fields where its declaration puts them.
template <class T, class A = void (*)(TypeBuilder<T>&), class B = void (*)(TypeBuilder<T>&)>
void ReflectBodyFields(
    TypeBuilder<T>& t, A afterPower = [](TypeBuilder<T>&) {}, B afterAttackObject = [](TypeBuilder<T>&) {}) {
    // &T::monster has the type of a pointer to a member of the base that declares it. The cast
    // turns it into a member pointer of T, so that inherited fields fit a TypeBuilder<T>.
    t.Field("monster", static_cast<MonsterRig * T::*>(&T::monster))
        .Field("hpCanvas", static_cast<Transform * T::*>(&T::hpCanvas))
        .Field("renderers", static_cast<std::vector<SpriteRenderer*> T::*>(&T::renderers))
        .Field("maxDistanceWithPlayer", static_cast<float T::*>(&T::maxDistanceWithPlayer))
        .Field("attackDistance", static_cast<float T::*>(&T::attackDistance))
        .Field("attackTimer", static_cast<float T::*>(&T::attackTimer))
        .Field("fixedAttackTimer", static_cast<float T::*>(&T::fixedAttackTimer))
        .Field("hpBar", static_cast<Image * T::*>(&T::hpBar))
        .Field("fullHp", static_cast<float T::*>(&T::fullHp))
        .Field("hp", static_cast<float T::*>(&T::hp))
        .Field("speed", static_cast<float T::*>(&T::speed))
        .Field("originalScale", static_cast<float T::*>(&T::originalScale))
        .Field("rb", static_cast<Rigidbody2D * T::*>(&T::rb))
        .Field("targetPosition", static_cast<Vector3 T::*>(&T::targetPosition))
        .Field("isAlive", static_cast<bool T::*>(&T::isAlive))
        .Field("createOject", static_cast<std::string T::*>(&T::createOject))
        .Field("stop", static_cast<bool T::*>(&T::stop))
        .Field("useAttackStart", static_cast<bool T::*>(&T::useAttackStart))
        .Field("power", static_cast<int T::*>(&T::power));
    // SpawnBat adds its team here, between power and attackObject, and its ownPlayer at the second
    // hook.
    afterPower(t);
    t.Field("attackObject", static_cast<GameObject * T::*>(&T::attackObject));
    afterAttackObject(t);
    t.Field("groundText", static_cast<Text * T::*>(&T::groundText));
    // AttackStart is virtual, so a call through this pointer reaches the kind's override.
    t.Message("EnemyAnimationEvent", static_cast<void (T::*)(std::string)>(&T::EnemyAnimationEvent))
        .Message("AttackStart", static_cast<void (T::*)()>(&T::AttackStart))
        .Message("EndAttackEvent", static_cast<void (T::*)()>(&T::EndAttackEvent));
}

// Defined in the header because ShadowWolf.cpp and SlugQueen.cpp instantiate it with their own
// types.
template <class T>
void CommonMonster::ReflectMonster(TypeBuilder<T>& t) {
    ReflectBodyFields(t);
    t.Call("RPCDamage", static_cast<void (T::*)(float)>(&T::RPCDamage))
        .Call("CallObjectPooler", static_cast<void (T::*)(std::string, Vector3, bool)>(&T::CallObjectPooler));
}

}  // namespace kelvane
