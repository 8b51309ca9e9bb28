/*
 * Binds each monster component class to the name it is registered under, then installs the
 * monsters' contact handlers.
 */
#include "monsters/MonsterComponents.h"

#include "monsters/BlackBear.h"
#include "monsters/CaveCaterpillar.h"
#include "monsters/CommonMonster.h"
#include "monsters/CommonMonsterAttack.h"
#include "monsters/DarknessBeast.h"
#include "monsters/MonsterReflect.h"
#include "monsters/ShadowWolf.h"
#include "monsters/SlugQueen.h"
#include "monsters/SpawnBat.h"
#include "monsters/WhiteWolf.h"
#include "monsters/Wolf.h"

namespace kelvane {

void RegisterMonsterComponents() {
    // The names are plain strings, so renaming a class leaves its registered name as it was;
    // templates or lookups that use the name depend on the string, not on the class.
    Register<CommonMonster>("CommonMonster");
    Register<BlackBear>("BlackBear");
    Register<DarknessBeast>("DarknessBeast");
    Register<ShadowWolf>("ShadowWolf");
    Register<SlugQueen>("SlugQueen");
    Register<WhiteWolf>("WhiteWolf");
    Register<SpawnBat>("SpawnBat");
    Register<BatAttack>("BatAttack");
    Register<CaveCaterpillar>("CaveCaterpillar");
    Register<CommonMonsterAttack>("CommonMonsterAttack");
    Register<Wolf>("Wolf");
    RegisterMonsterContactHandlers();
}

}  // namespace kelvane
