/*
 * Turns civil dates into 100 ns ticks by counting days, then seconds, and reads the local wall
 * clock through the same arithmetic.
 */
#include "engine/platform/clock.hpp"

#include <charconv>
#include <ctime>

namespace zen {
namespace ticks {

static int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Days since 1970-01-01 (H. Hinnant's algorithm).
    y -= m <= 2;
    // Subtracting 399 rounds negative years down: year -1 lands in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Counting months from March puts the leap day last: 1 March gives 0, 1 January (153 * 10 + 2)
    // / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint64_t fromCivil(int year, int month, int day, int hour, int minute, int second) {
    // 1 January of year 1 is day -719162, so subtracting it makes that date 0.
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                         daysFromCivil(1, 1, 1);
    const int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<uint64_t>(secs) * perSecond;
}

std::string toString(uint64_t value) { return std::to_string(value); }

std::optional<uint64_t> parse(std::string_view text) {
    // The largest 64-bit value has 20 digits; from_chars rejects 20-digit numbers above it.
    if (text.empty() || text.size() > 20) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return out;
}

}  // namespace ticks

// Follows the local offset, so the count can step backwards when daylight saving ends.
uint64_t SystemClock::nowTicks() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    const uint64_t whole = ticks::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                            local.tm_min, local.tm_sec);
    return whole + static_cast<uint64_t>(ts.tv_nsec / 100);
}

}  // namespace zen
