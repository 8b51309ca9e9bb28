#pragma once
// Structured log lines on stderr: `ts=<UTC time> level=<level> <key=value ...>`, one per event,
// safe to call from any thread.
#include <string>

namespace kelvane::app {

void LogLine(const char* level, const std::string& fields);
inline void LogInfo(const std::string& fields) { LogLine("info", fields); }
inline void LogError(const std::string& fields) { LogLine("error", fields); }
// `"text"` with quotes and backslashes escaped and control characters dropped.
std::string Quoted(const std::string& text);

}  // namespace kelvane::app
