#pragma once
// Test support for the workbench's commands through the headless backend:
// key scripts in, the screen as it stood at every key wait and the files
// of a temporary current directory out. Used by the tests alone.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "screen/headless_backend.h"
#include "screen/screen.h"
#include "shell/workbench.h"

namespace vorn::shell::testing {

namespace fs = std::filesystem;

// Keeps the frame that was on the screen whenever a key was read. It types
// like a person who waits for the screen: no key is ever reported waiting,
// so the editor draws everything before it reads the next key.
class SnapshotBackend : public screen::HeadlessBackend {
 public:
  bool keyWaiting() override { return false; }
  screen::Key readKey() override {
    if (beforeKey) beforeKey(static_cast<int>(snapshots.size()));
    snapshots.push_back(presented());
    cursors.push_back(lastCursor_);
    return HeadlessBackend::readKey();
  }
  void present(const screen::CellGrid& grid, const screen::CursorState& cursor) override {
    HeadlessBackend::present(grid, cursor);
    lastCursor_ = cursor;
  }
  std::vector<screen::CellGrid> snapshots;
  std::vector<screen::CursorState> cursors;
  // Called with the key's number before each key is read.
  std::function<void(int)> beforeKey;

 private:
  screen::CursorState lastCursor_;
};

inline std::string rowOf(const screen::CellGrid& g, int row, int column = 1, int count = 80) {
  std::string s;
  for (int c = column; c < column + count && c <= 80; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

inline bool showsText(const screen::CellGrid& g, std::string_view text) {
  for (int r = 1; r <= 25; ++r)
    if (rowOf(g, r).find(text) != std::string::npos) return true;
  return false;
}

// A fresh temporary directory as the current directory for each test.
class WorkbenchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorn-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs a workbench on `arg` with the key script; returns the exit code.
  // `inspect` sees the workbench after its run.
  int runWith(std::optional<std::string> arg, std::string_view script,
              const std::function<void(Workbench&)>& inspect = {}) {
    backend.type(script);
    Workbench workbench(screen, clock, std::move(arg));
    quiet(workbench);
    const int code = workbench.run();
    EXPECT_TRUE(backend.exhausted()) << "keys left over";
    EXPECT_EQ(backend.overrun(), 0) << "the workbench read past the script";
    if (inspect) inspect(workbench);
    return code;
  }

  // F9 runs a command interpreter that returns at once, and F1 reads only
  // a help file of the test's own directory (never an installed one).
  static void quiet(Workbench& workbench) {
    workbench.setEnvironment([](const char* name) -> const char* {
      return std::string_view(name) == "COMSPEC" ? "true" : nullptr;
    });
    workbench.setHelpPlaces({});
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) { return fs::exists(dir_ / name); }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string full(const std::string& name) { return (dir_ / name).string(); }
  // How many of the frames showed text.
  int framesShowing(std::string_view text) {
    int n = 0;
    for (const auto& g : backend.snapshots) n += showsText(g, text) ? 1 : 0;
    return n;
  }

  SnapshotBackend backend;
  screen::Screen screen{backend};
  platform::FixedClock clock{platform::DateTime{}};
  fs::path dir_;
  fs::path oldCwd_;
};

}  // namespace vorn::shell::testing
