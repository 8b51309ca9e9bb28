/*
 * Turns each event into one JSON line and appends it to a file that is opened and closed for that
 * event alone, so no descriptor is held between calls.
 */
#include "platform/analytics/Analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace kelvane::analytics {

Analytics::Analytics(std::string path, Clock clock) : path_(std::move(path)), clock_(std::move(clock)) {}

std::string Analytics::FormatTime(int64_t unixMillis) {
    int64_t secs = unixMillis / 1000, ms = unixMillis % 1000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -250
    // gives 0 s and -250 ms, corrected to -1 s and 750 ms, which prints as 23:59:59.750.
    if (ms < 0) ms += 1000, secs -= 1;
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

bool Analytics::LogEvent(std::string_view name) {
    using namespace std::chrono;
    const int64_t now = clock_ ? clock_() : duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    nlohmann::json line{{"event", std::string(name)}, {"time", FormatTime(now)}};
    // The replace handler substitutes invalid UTF-8 in the name; the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';

    const std::filesystem::path file(path_);
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // A failure to create the directory is not reported by itself; it shows up here as a failed
    // open.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastError_ = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    const ssize_t n = ::write(fd, text.data(), text.size());
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(text.size())) {
        lastError_ = "cannot write " + path_ + ": " + (n < 0 ? std::strerror(err) : "short write");
        return false;
    }
    lastError_.clear();
    return true;
}

}  // namespace kelvane::analytics
