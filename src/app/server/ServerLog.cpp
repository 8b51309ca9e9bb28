/*
 * Turns a level and ready-made fields into one timestamped line, written and flushed under a
 * process-wide lock.
 */
#include "app/server/ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kelvane::app {

namespace {
std::mutex gLogLock;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // dropped.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void LogLine(const char* level, const std::string& fields) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char ts[64];
    std::snprintf(ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    // Taken after the time is read, so lines can appear slightly out of time order.
    std::lock_guard lock(gLogLock);
    std::fprintf(stderr, "ts=%s level=%s %s\n", ts, level, fields.c_str());
    std::fflush(stderr);
}

}  // namespace kelvane::app
