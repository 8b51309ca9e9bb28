#pragma once
// The analytics event logger: each event is appended as one line `{"event": name, "time": ...}`
// to a JSON-lines file, `time` being the UTC time as ISO 8601 with milliseconds. Every line is
// written with a single append, so several loggers may share a file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvane::analytics {

class Analytics {
public:
    // Milliseconds since the Unix epoch; the system clock when empty.
    using Clock = std::function<int64_t()>;

    explicit Analytics(std::string path, Clock clock = {});

    // Appends one event; false (with lastError()) when the file cannot be written.
    bool LogEvent(std::string_view name);
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return lastError_; }

    // 2024-05-01T12:00:00.250Z
    static std::string FormatTime(int64_t unixMillis);

private:
    std::string path_;
    Clock clock_;
    std::string lastError_;
};

}  // namespace kelvane::analytics
