/*
 * Takes a training dummy from full health to its fall and moves the tutorial hints along with it.
 * A contact is resolved to its Attack, and TakeHit then lowers hp, redraws the bar and either
 * starts the end panel's timer or advances one hint. The hint objects' own active flags are the
 * only record of progress, so switching them elsewhere changes what the next hit does.
 */
#include "monsters/Dummy.h"

#include "match/Attack.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/TutoWind.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "presentation/AudioManager.h"
#include "presentation/UIManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void Dummy::Reflect(TypeBuilder<Dummy>& t) {
    t.Field("hp", &Dummy::hp)
        .Field("animator", &Dummy::animator)
        .Field("attackObj", &Dummy::attackObj)
        .Field("skillObj", &Dummy::skillObj)
        .Field("endTutorial", &Dummy::endTutorial)
        .Field("hpbar", &Dummy::hpbar);
}

void RegisterTutorialComponents() {
    Register<TutoWind>("TutoWind");
    Register<Dummy>("Dummy");
}

void Dummy::Start() {
    // Overrides a reflected hp value, so the dummy starts at 100 whatever was loaded.
    hp = kFullHp;
    SetBar(1);
}

// The bar's fill, by a tween of duration 0 (it lands at once).
void Dummy::SetBar(float fill) {
    if (!hpbar) return;
    DOFillAmount(*hpbar, fill, 0);
}

void Dummy::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Attack")) return;
    Attack* attack = other.gameObject().GetComponent<Attack>();
    if (!attack) attack = other.gameObject().GetComponentInParent<Attack>();
    if (!attack) return;
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips::ObjectHit);
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool("EnemyHit", transform().position());
    TakeHit(attack->power);
}

void Dummy::TakeHit(int power) {
    // A hit of 29 leaves a fresh dummy at 71 and the bar at 0.71; a hit of 30 fells it from any
    // value.
    if (power < kFellPower) hp -= float(power);
    else hp = 0;
    SetBar(hp / kFullHp);

    if (hp <= 0) {
        if (animator) animator->SetTrigger("die");
        // Every hit on a felled dummy schedules the panel again; it simply stays shown.
        Engine* e = &engine();
        // Only ids go into the delayed call, since the panel may be destroyed within the three
        // seconds.
        const ObjectId panel = endTutorial ? endTutorial->id() : 0;
        if (panel)
            DelayedCall(kEndPanelSeconds, [e, panel] {
                if (GameObject* g = e->FindObject(panel); g && !g->isDestroyed()) g->SetActive(true);
            }).SetTarget(gameObject().id());
        // A felling hit leaves the hints as they are.
        return;
    }
    if (attackObj && attackObj->activeInHierarchy()) {
        attackObj->SetActive(false);
        GiveFullSkillMeter();
        // The else below keeps the same hit from hiding the skill hint it has just shown.
        if (skillObj) skillObj->SetActive(true);
    } else if (skillObj && skillObj->activeInHierarchy()) {
        skillObj->SetActive(false);
    }
}

void Dummy::GiveFullSkillMeter() {
    MultiPlayManager* match = MultiPlayManager::instance();
    // The emptiness check has to come first, because front() on an empty vector is undefined.
    if (!match || match->players.empty()) return;
    Player* first = match->players.front();
    // An entry whose character is gone reads null.
    if (!first) return;
    first->sp = 100;
    if (UIManager* ui = UIManager::instance(); ui && ui->skillImg) ui->skillImg->fillAmount = 1;
    first->RefreshMPBar();
}

}  // namespace kelvane
