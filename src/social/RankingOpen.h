#pragma once
// On the ranking window: each opening shows the ranking (GetRankingRealTimeDatabase).
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class GetRankingRealTimeDatabase;

class RankingOpen : public Behaviour {
public:
    GetRankingRealTimeDatabase* ranking = nullptr;

    void OnEnable() override;

    static void Reflect(TypeBuilder<RankingOpen>& t);
};

}  // namespace kelvane
