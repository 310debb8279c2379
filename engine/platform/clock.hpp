#pragma once
// The device's local clock as ticks of 100 ns since midnight of 1 January of year 1 (local time).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zen {

class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual uint64_t nowTicks() const = 0;
};

// Reads the system's wall clock in the local time zone.
class SystemClock final : public LocalClock {
public:
    uint64_t nowTicks() const override;
};

// A clock that only moves when told to; tests and replays use it.
class ManualClock final : public LocalClock {
public:
    explicit ManualClock(uint64_t ticks = 0) : ticks_(ticks) {}
    uint64_t nowTicks() const override { return ticks_; }
    void set(uint64_t ticks) { ticks_ = ticks; }
    void advanceSeconds(double s) { ticks_ += static_cast<uint64_t>(s * kTicksPerSecond); }

    static constexpr uint64_t kTicksPerSecond = 10'000'000ULL;

private:
    uint64_t ticks_;
};

namespace ticks {
inline constexpr uint64_t perSecond = 10'000'000ULL;
inline constexpr uint64_t perHour = perSecond * 3600ULL;
// Ticks of a civil date and time (proleptic Gregorian calendar); year >= 1.
uint64_t fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The unsigned decimal text of a tick count, and back. Parsing accepts only digits that fit 64 bits.
std::string toString(uint64_t ticks);
std::optional<uint64_t> parse(std::string_view text);
}  // namespace ticks

}  // namespace zen
