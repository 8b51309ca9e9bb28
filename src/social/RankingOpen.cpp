#include "social/RankingOpen.h"

#include "platform/core/Reflect.h"
#include "social/GetRankingRealTimeDatabase.h"

namespace kelvane {

void RankingOpen::Reflect(TypeBuilder<RankingOpen>& t) { t.Field("ranking", &RankingOpen::ranking); }

void RankingOpen::OnEnable() {
    if (ranking) ranking->ShowRankingData();
}

}  // namespace kelvane
