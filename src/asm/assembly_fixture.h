#pragma once
// Test support: assembles a source given as text lines in a fresh temporary
// directory and collects what the run produced.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/run_state.h"
#include "asm/source_reader.h"
#include <memory>

namespace vorn::asm_::testing {

struct LineBytes {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> bytes;
};

class CollectingObserver final : public CodeObserver {
 public:
  void lineCode(std::uint16_t address, const std::uint8_t* bytes, std::uint16_t length) override {
    lines.push_back({address, std::vector<std::uint8_t>(bytes, bytes + length)});
  }
  std::vector<LineBytes> lines;
};

// A temporary directory that is also the current directory while it lives
// (include files are opened relative to the current directory).
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vorn_asm_XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

  // Writes a file of `lines`, each ended by `lineEnd`.
  void writeFile(const std::string& name, const std::vector<std::string>& lines,
                 const std::string& lineEnd = "\r\n") const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    for (const std::string& line : lines) out << line << lineEnd;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(path_ + "/" + name);
  }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

// The editor's form of a text: lines joined by CR LF, then ^Z.
inline std::string editorText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  text += '\x1A';
  return text;
}

struct Options {
  bool listing = false;
  bool object = false;
  char kind = 'h';
  bool cycles = false;
  bool macros = false;
  bool includes = false;
};

struct Result {
  AssemblyOutcome outcome;
  std::vector<LineBytes> lines;

  // All code bytes of the run in order.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> all;
    for (const LineBytes& l : lines) all.insert(all.end(), l.bytes.begin(), l.bytes.end());
    return all;
  }
  std::string errorSource() const {
    return outcome.errorSource[1] == '!' && outcome.errorSource[0] == '\0'
               ? std::string("!")
               : std::string(outcome.errorSource.data());
  }
};

// Assembles the lines as editor text named T.ASM inside `dir`.
inline Result assembleLines(const TempDir& dir, const std::vector<std::string>& lines,
                            const Options& options = {}) {
  static const platform::FixedClock clock(platform::DateTime{2024, 3, 5, 9, 7});
  Result result;
  CollectingObserver observer;
  AssemblyHooks hooks;
  hooks.clock = &clock;
  hooks.observer = &observer;
  const std::string text = editorText(lines);
  const AssemblyOptions run{.listingOn = options.listing, .objectOn = options.object,
                            .objectKind = options.kind, .cycleCounterOn = options.cycles,
                            .macrosView = options.macros, .includesView = options.includes};
  assemble(dir.path() + "/T.ASM", text, run, result.outcome, hooks);
  result.lines = std::move(observer.lines);
  return result;
}

// A fixed sequence of numbers for generated test cases, the same on every
// machine: raw() gives the next 31 bits, below(n) the next number in
// 0 .. n-1.
class TestSequence {
 public:
  explicit TestSequence(std::uint64_t seed) : state_(seed) {}
  unsigned raw() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state_ >> 33);
  }
  std::uint64_t below(std::uint64_t n) { return raw() % n; }

 private:
  std::uint64_t state_;
};

// A run state ready for the single steps (operand block, symbol table,
// a progress display that shows nothing).
inline std::unique_ptr<RunState> newRunState() {
  static NoProgress nothing;
  auto run = std::make_unique<RunState>();
  run->fields.operandBlock = static_cast<char(*)[kOperandCapacity]>(
      run->arena.allocate(sizeof(char[kOperandCapacity]) * kMaxOperands, alignof(char)));
  run->symbols.reset(&run->arena);
  run->choices.reset(&run->arena);
  run->progress = &nothing;
  return run;
}

// Puts `raw` into the run's line and builds its normal form.
inline void setLine(RunState& run, std::string_view raw) {
  const std::size_t n = std::min<std::size_t>(raw.size(), kRawCapacity);
  std::copy_n(raw.data(), n, run.line.rawText.data());
  run.line.rawData = run.line.rawText.data();
  run.line.rawReadable = run.line.rawText.size();
  run.line.rawLength = static_cast<std::uint16_t>(n);
  normaliseLine(run.line);
}

}  // namespace vorn::asm_::testing
