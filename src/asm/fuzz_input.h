#pragma once
// What the assembler's fuzz targets share: a scratch directory to run in,
// and the input turned into the editor's text and the include file F.ASM.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::asm_::fuzz {

inline constexpr std::size_t kTextLimit = 51352;  // the editor's text capacity

// A directory of the target's own, made once per process. In memory where
// there is a tmpfs: each run that assembles syncs its object file, which
// costs a disk flush elsewhere.
inline std::string makeScratchDirectory(const std::string& prefix) {
  std::string inMemory = "/dev/shm/" + prefix + "_XXXXXX";
  if (const char* made = mkdtemp(inMemory.data())) return std::string(made);
  std::string onDisk = "/tmp/" + prefix + "_XXXXXX";
  const char* made = mkdtemp(onDisk.data());
  return std::string(made != nullptr ? made : "/tmp");
}

// Include files are opened relative to the current directory, so a run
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
  InsideDirectory(const InsideDirectory&) = delete;
  InsideDirectory& operator=(const InsideDirectory&) = delete;

 private:
  char previous_[4096];
};

// The input, cut to the editor's capacity, as the editor's text in a heap
// block of exactly its size (so that a read past the end is caught by
// AddressSanitizer), mostly ended by 0x1A as the editor leaves it and
// sometimes not, where the end of the view must count as the end mark.
// The same bytes are written as F.ASM in the current directory, which the
// input may name.
struct FuzzText {
  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;      // of the input's bytes
  std::size_t viewLength = 0;  // with the end mark, if any
  std::string_view view() const { return std::string_view(bytes.get(), viewLength); }
};

inline FuzzText prepareText(const std::uint8_t* data, std::size_t size) {
  FuzzText text;
  text.length = size < kTextLimit ? size : kTextLimit;
  if (std::FILE* include = std::fopen("F.ASM", "wb")) {
    std::fwrite(data, 1, text.length, include);
    std::fclose(include);
  }
  const bool endMark = (text.length & 2) == 0;
  text.viewLength = text.length + (endMark ? 1 : 0);
  text.bytes.reset(new char[text.viewLength > 0 ? text.viewLength : 1]);
  if (text.length > 0) std::memcpy(text.bytes.get(), data, text.length);
  if (endMark) text.bytes[text.length] = 0x1A;
  return text;
}

}  // namespace vorn::asm_::fuzz
