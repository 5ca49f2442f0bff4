#pragma once
// The date and time of day: the system's local time in the program, a fixed
// moment in tests (listing headers carry the date and time). Beside it a
// reading in milliseconds that only moves forward, for pacing screen
// updates.

#include <cstdint>
#include <string>

namespace vorn::platform {

struct DateTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() const = 0;
  // Milliseconds since some fixed moment, never going back (not the time of
  // day): the difference of two readings is the time between them.
  virtual std::int64_t milliseconds() const = 0;
};

// Local time of the system; milliseconds from its monotonic clock.
class SystemClock : public Clock {
 public:
  DateTime now() const override;
  std::int64_t milliseconds() const override;
};

// Stands still unless told otherwise.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime at) : at_(at) {}
  DateTime now() const override { return at_; }
  std::int64_t milliseconds() const override { return milliseconds_; }
  void set(DateTime at) { at_ = at; }
  void setMilliseconds(std::int64_t ms) { milliseconds_ = ms; }

 private:
  DateTime at_;
  std::int64_t milliseconds_ = 0;
};

// "mm/dd/yyyy", zero-padded: "03/07/2026".
std::string dateText(const DateTime& t);
// "hh:mm", 24-hour, zero-padded: "09:05".
std::string timeText(const DateTime& t);
// "hh:mm:ss".
std::string timeTextWithSeconds(const DateTime& t);

}  // namespace vorn::platform
