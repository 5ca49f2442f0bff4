#pragma once
// The 68HC11 two-pass macro cross-assembler: its single entry.
//
// assemble() reads the editor's text (CR LF separated lines ended by the
// byte 0x1A) and the include files it names, writes the listing (.lst) and
// object file (.hex or .s19) beside sourceName, and reports the first fatal
// state with the failing source and line. Everything a run allocates comes
// from one arena that is released when assemble() returns.
//
// The output files replace earlier ones only when the run has ended: the
// listing after every run (it documents a failure too), the object file
// only after a run that succeeded - a failed run leaves the previous object
// file as it was.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::asm_ {

// What a run reports back. On success only `failed` is written (0); on
// failure `failed` is 1 and the other three fields describe the failing line.
struct AssemblyOutcome {
  std::uint8_t failed = 0;
  // When the failing line belongs to the editor text only errorSource[1] is
  // set, to '!'. For an include file it receives the file's name as written
  // in the INCLUDE operand, NUL-terminated.
  std::array<char, 80> errorSource{};
  std::uint16_t errorLine = 0;  // line number within that source
  // "Inside macro ... " when the line came from a macro expansion, then the
  // text of the fatal state. Written only on failure.
  std::string message;
};

// The progress fields of the assemble window: text written at an absolute
// 1-based screen row and column (rows 12, 14, 16, 18 of the window).
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void writeAt(int row, int column, std::string_view text) = 0;
};

// Shows nothing (batch mode, tests).
class NullProgressDisplay final : public ProgressDisplay {
 public:
  void writeAt(int, int, std::string_view) override {}
};

// Local date and time for the listing title.
struct DateTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() const = 0;
};

// The system's local time.
class SystemClock final : public Clock {
 public:
  DateTime now() const override;
};

// Always the same moment (listing tests).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime when) : when_(when) {}
  DateTime now() const override { return when_; }

 private:
  DateTime when_;
};

// Sees the code of every line that went through its pass-2 step, at the
// line's address (tests and tools; the object file receives the same bytes).
class CodeObserver {
 public:
  virtual ~CodeObserver() = default;
  virtual void lineCode(std::uint16_t address, const std::uint8_t* bytes,
                        std::uint16_t length) = 0;
};

// The outside world of a run. Null members mean: show nothing, system
// clock, nobody watching.
struct AssemblyHooks {
  ProgressDisplay* progress = nullptr;
  const Clock* clock = nullptr;
  CodeObserver* observer = nullptr;
};

// Assembles sourceText. The eight entry parameters, in order:
//   sourceName      the editor's file name with its path; names the output
//                   files and the listing title
//   sourceText      the editor's text: CR LF separated lines ended by 0x1A.
//                   Nothing past the view is read; its end counts as 0x1A.
//   listingOn       write NAME.lst
//   objectOn        write the object file
//   objectKind      'h' selects NAME.hex (Intel HEX), any other NAME.s19
//   cycleCounterOn  cycle column in the listing
//   macrosView      list the lines of macro expansions
//   includesView    list the lines of include files
// The result goes into `outcome`. Never throws; runs to completion.
void assemble(std::string_view sourceName, std::string_view sourceText,
              bool listingOn, bool objectOn, char objectKind,
              bool cycleCounterOn, bool macrosView, bool includesView,
              AssemblyOutcome& outcome, const AssemblyHooks& hooks = {});

}  // namespace vorn::asm_
