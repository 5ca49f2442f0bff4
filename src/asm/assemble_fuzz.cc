// Fuzz target: arbitrary bytes assembled as the editor's text with every
// option on, in a scratch directory. The text sits in a heap block of
// exactly its size, usually ended by 0x1A as the editor ends it, so that a
// read past the end is caught by AddressSanitizer. The same bytes are also
// written as the include file F.ASM, which the input may name.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "asm/assembler.h"

namespace {

constexpr std::size_t kTextLimit = 51352;  // the editor's text capacity

const std::string& scratchDirectory() {
  static const std::string path = [] {
    // In memory where there is a tmpfs: each run that assembles syncs its
    // object file, which costs a disk flush elsewhere.
    char inMemory[] = "/dev/shm/vorn_fuzz_XXXXXX";
    if (const char* made = mkdtemp(inMemory)) return std::string(made);
    char pattern[] = "/tmp/vorn_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return path;
}

// Include files are opened relative to the current directory, so the run
// happens inside the scratch directory; libFuzzer's own files (corpus,
// artifacts) are named relative to the directory it was started in.
class InsideDirectory {
 public:
  explicit InsideDirectory(const std::string& dir) {
    if (getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = '\0';
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
  }
  ~InsideDirectory() {
    if (previous_[0] != '\0' && chdir(previous_) != 0) std::perror("chdir");
  }

 private:
  char previous_[4096];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = scratchDirectory();
  const InsideDirectory inside(dir);
  const std::size_t length = size < kTextLimit ? size : kTextLimit;

  if (std::FILE* include = std::fopen("F.ASM", "wb")) {
    std::fwrite(data, 1, length, include);
    std::fclose(include);
  }

  // Mostly ended by 0x1A as the editor leaves it; some inputs without it,
  // where the end of the view must count as the end mark.
  const bool endMark = (length & 2) == 0;
  const std::size_t viewLength = length + (endMark ? 1 : 0);
  std::unique_ptr<char[]> text(new char[viewLength > 0 ? viewLength : 1]);
  if (length > 0) std::memcpy(text.get(), data, length);
  if (endMark) text[length] = 0x1A;

  const vorn::platform::FixedClock clock(vorn::platform::DateTime{2026, 1, 2, 3, 4});
  vorn::asm_::AssemblyHooks hooks;
  hooks.clock = &clock;
  vorn::asm_::AssemblyOutcome outcome;
  const char kind = (length & 1) != 0 ? 'h' : 's';
  const vorn::asm_::AssemblyOptions options{.listingOn = true, .objectOn = true, .objectKind = kind,
                                           .cycleCounterOn = true, .macrosView = true,
                                           .includesView = true};
  vorn::asm_::assemble(dir + "/FUZZ.ASM", std::string_view(text.get(), viewLength), options,
                       outcome, hooks);
  return 0;
}
