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
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vorn::asm_ {

// Room for the name of an include file as an INCLUDE operand writes it, with
// its NUL: the operand stands in a line's normal form of 150 characters, so
// no such name is ever cut.
inline constexpr std::size_t kSourceNameCapacity = 152;

// What a run reports back. On success only `failed` is written (0); on
// failure `failed` is 1 and the other three fields describe the failing line.
struct AssemblyOutcome {
  std::uint8_t failed = 0;
  // When the failing line belongs to the editor text only errorSource[1] is
  // set, to '!'. For an include file it receives the file's name as written
  // in the INCLUDE operand, NUL-terminated.
  std::array<char, kSourceNameCapacity> errorSource{};
  std::uint16_t errorLine = 0;  // line number within that source
  // "Inside macro ... " when the line came from a macro expansion, then the
  // text of the fatal state. Written only on failure.
  std::string message;
};

// The six options of a run, as the Options menu and batch mode's flags set
// them.
struct AssemblyOptions {
  bool listingOn = false;       // write NAME.lst
  bool objectOn = false;        // write the object file
  char objectKind = 'h';        // 'h' NAME.hex (Intel HEX), any other NAME.s19
  bool cycleCounterOn = false;  // cycle column in the listing
  bool macrosView = false;      // list the lines of macro expansions
  bool includesView = false;    // list the lines of include files
  friend bool operator==(const AssemblyOptions&, const AssemblyOptions&) = default;
};

// What a run reports while it goes, for whoever shows its progress; how it
// is shown is the receiver's business. The calls come in run order:
// passStarted(1), sourceChanged for the editor text, then for every line
// fetched lineRead, for every label defined in pass 1 labelDefined, and
// sourceChanged whenever reading moves into an include file or back out of
// one; passStarted(2) when pass 2 begins (its counts start again from 0).
// lineRead comes once per line, so a receiver should do little there.
class AssemblyProgress {
 public:
  virtual ~AssemblyProgress() = default;
  virtual void passStarted(int pass) = 0;
  // `name`: the include file's name as written in its INCLUDE operand;
  // empty for the editor text.
  virtual void sourceChanged(std::string_view name) = 0;
  // After each fetch: the lines fetched in this pass, and the number of the
  // line within the source it came from.
  virtual void lineRead(std::uint16_t totalLines, std::uint16_t sourceLine) = 0;
  // The labels defined so far.
  virtual void labelDefined(std::uint16_t labelCount) = 0;
};

// Shows nothing.
class NoProgress final : public AssemblyProgress {
 public:
  void passStarted(int) override {}
  void sourceChanged(std::string_view) override {}
  void lineRead(std::uint16_t, std::uint16_t) override {}
  void labelDefined(std::uint16_t) override {}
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
// clock (the listing title's date and time), nobody watching.
struct AssemblyHooks {
  AssemblyProgress* progress = nullptr;
  const platform::Clock* clock = nullptr;
  CodeObserver* observer = nullptr;
};

// Assembles sourceText.
//   sourceName  the editor's file name with its path; names the output
//               files (beside it, platform::companionName) and the listing
//               title
//   sourceText  the editor's text: CR LF separated lines ended by 0x1A.
//               Nothing past the view is read; its end counts as 0x1A.
//   options     what to write and list
// The result goes into `outcome`. Never throws; runs to completion.
void assemble(std::string_view sourceName, std::string_view sourceText,
              const AssemblyOptions& options, AssemblyOutcome& outcome,
              const AssemblyHooks& hooks = {});

}  // namespace vorn::asm_
