/*
 * Opens the engine's analytics file in the save directory, or in the default data directory when
 * none is configured, and forwards events to it.
 */
#include "lobby/AnalyticsLog.h"

#include <filesystem>

#include "platform/analytics/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/save/SaveStore.h"

namespace kelvane {

AnalyticsLog::AnalyticsLog(Engine& engine) {
    std::string dir = engine.options().saveDir;
    if (dir.empty()) dir = save::DefaultDataDir();
    // The error_code overload reports failure without throwing, so a directory that cannot be
    // created does not stop construction.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    log_ = std::make_unique<analytics::Analytics>((std::filesystem::path(dir) / "analytics.jsonl").string());
}

// Defined here because the header only forward-declares Analytics, and unique_ptr needs the
// complete type to delete it.
AnalyticsLog::~AnalyticsLog() = default;

bool AnalyticsLog::LogEvent(std::string_view name) { return log_->LogEvent(name); }

const std::string& AnalyticsLog::path() const { return log_->path(); }

}  // namespace kelvane
