/*
 * Turns a day of the month into a two-character stamp, so 5 becomes "05". The day comes from the
 * injected source if set, else from the local calendar, or is 1 if that cannot be read.
 */
#include "profile/GetDayInfo.h"

#include <ctime>

namespace kelvane {

std::string GetDayInfo::FormatDay(int dayOfMonth) {
    if (dayOfMonth < 1) dayOfMonth = 1;
    if (dayOfMonth > 31) dayOfMonth = 31;
    std::string s = std::to_string(dayOfMonth);
    return s.size() < 2 ? "0" + s : s;
}

int GetDayInfo::LocalDayOfMonth() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 1;
    return local.tm_mday;
}

std::string GetDayInfo::GetToday() const { return FormatDay(daySource_ ? daySource_() : LocalDayOfMonth()); }

}  // namespace kelvane
