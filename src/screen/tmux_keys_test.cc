// The bytes a real terminal multiplexer sends for named keys, decoded with
// the profile of the terminal type it announces. tmux plays the keyboard:
// a raw-mode `cat` in its pane records what each key sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "screen/headless_backend.h"
#include "screen/key_decoder.h"
#include "screen/terminfo_reader.h"

namespace vorn::screen {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls for a condition; the limit only keeps a broken set-up from hanging.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(TmuxKeys, NamedKeysDecodeToPcKeys) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  char tmpl[] = "/tmp/vorn-tmux-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string socket = "vorn-keys-" + std::to_string(::getpid());
  std::string tmux = "tmux -L " + socket + " -f /dev/null ";
  std::string script = "stty raw -echo; printf %s \"$TERM\" > " + dir + "/term; touch " + dir +
                       "/ready; exec cat > " + dir + "/keys";
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 '" + script + "'").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir + "/ready"); }));

  struct Row {
    const char* tmuxKey;
    const char* pcKey;
  } rows[] = {
      {"F1", "<F1>"},         {"F2", "<F2>"},           {"F3", "<F3>"},         {"F4", "<F4>"},
      {"F5", "<F5>"},         {"F6", "<F6>"},           {"F7", "<F7>"},         {"F8", "<F8>"},
      {"F9", "<F9>"},         {"F10", "<F10>"},         {"F11", "<F11>"},       {"F12", "<F12>"},
      {"C-Left", "<Ctrl-Left>"}, {"C-Right", "<Ctrl-Right>"}, {"C-Home", "<Ctrl-Home>"}, {"C-End", "<Ctrl-End>"},
      {"C-PageUp", "<Ctrl-PgUp>"}, {"C-PageDown", "<Ctrl-PgDn>"}, {"C-F3", "<Ctrl-F3>"}, {"S-F2", "<Shift-F2>"},
      {"M-F4", "<Alt-F4>"},   {"M-x", "<Alt-X>"},       {"BSpace", "<BS>"},     {"Home", "<Home>"},
      {"End", "<End>"},       {"PageUp", "<PgUp>"},     {"PageDown", "<PgDn>"}, {"IC", "<Ins>"},
      {"DC", "<Del>"},        {"Up", "<Up>"},           {"Down", "<Down>"},     {"Left", "<Left>"},
      {"Right", "<Right>"},   {"Tab", "<Tab>"},         {"C-a", "<^A>"},        {"Enter", "<Enter>"},
      {"M-1", "<F1>"},        {"M-0", "<F10>"},
  };
  std::string names, expected;
  for (const auto& r : rows) {
    names += std::string(" ") + r.tmuxKey;
    expected += r.pcKey;
  }
  names += " Escape";  // last: nothing follows it, so it stands alone
  expected += "<Esc>";
  ASSERT_EQ(std::system((tmux + "send-keys -t 0" + names).c_str()), 0);
  // Enough bytes have arrived when the last key's byte is there.
  ASSERT_TRUE(eventually([&] {
    std::string k = slurp(dir + "/keys");
    return !k.empty() && k.back() == '\x1b';
  }));
  std::system((tmux + "kill-server").c_str());

  std::string term = slurp(dir + "/term");
  TerminfoData data;
  std::string error;
  TerminalProfile profile;
  if (readTerminfo(term.c_str(), -1, &data, &error)) profile = profileFromTerminfo(data);
  std::string bytes = slurp(dir + "/keys");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(decodeKeys(bytes, profile.keys), *parseKeyScript(expected)) << "TERM=" << term;
}

}  // namespace
}  // namespace vorn::screen
