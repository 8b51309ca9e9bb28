#pragma once
// The lobby's analytics log: event names appended to <saveDir>/analytics.jsonl, one JSON line
// each. One per engine.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

namespace analytics {
class Analytics;
}

class AnalyticsLog : public EngineModule {
public:
    explicit AnalyticsLog(Engine& engine);
    ~AnalyticsLog() override;

    // Appends one event; false when the file cannot be written (the game carries on).
    bool LogEvent(std::string_view name);
    const std::string& path() const;

private:
    std::unique_ptr<analytics::Analytics> log_;
};

}  // namespace kelvane
