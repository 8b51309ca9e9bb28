#pragma once
// The day stamp of the profile's daily reset: the local date's day of the month, "01" to "31".
// Only the day counts, so the 5th of one month and the 5th of the next give the same stamp.
#include <functional>
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

class GetDayInfo : public Behaviour {
public:
    std::string GetToday() const;

    // Where the day of the month comes from (1..31); the local calendar when not set. Tests and
    // tools set it to pin the date.
    void SetDaySource(std::function<int()> source) { daySource_ = std::move(source); }

    // "01".."31" for a day of the month; other values are clamped into that range.
    static std::string FormatDay(int dayOfMonth);
    static int LocalDayOfMonth();

private:
    std::function<int()> daySource_;
};

}  // namespace kelvane
