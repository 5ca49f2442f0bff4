#include "screen/terminal_backend.h"

#include <gtest/gtest.h>

#include <map>

#include "screen/headless_backend.h"
#include "screen/scripted_terminal.h"
#include "screen/screen.h"
#include "screen/terminfo_reader.h"

namespace vorn::screen {
namespace {

TerminalProfile xtermLike() {
  TerminalProfile p;
  p.colours = 256;
  p.keypadOn = "\x1b[?1h\x1b=";
  p.keypadOff = "\x1b[?1l\x1b>";
  return p;
}

class TerminalBackendTest : public ::testing::Test {
 protected:
  ScriptedTerminal term;
  TerminalBackend backend{term, xtermLike(), false};
  Screen screen{backend};
};

TEST_F(TerminalBackendTest, ModesOnInOrderAndOffInReverseOnce) {
  ASSERT_TRUE(backend.start());
  EXPECT_TRUE(term.raw());
  EXPECT_EQ(term.output(), "\x1b[?1049h\x1b[?1h\x1b=\x1b[?7l\x1b[?2004h");
  term.clearOutput();
  backend.restore();
  EXPECT_FALSE(term.raw());
  EXPECT_EQ(term.output(), "\x1b[?2004l\x1b[?7h\x1b[?1l\x1b>\x1b[0m\x1b[?25h\x1b[?1049l");
  term.clearOutput();
  backend.restore();
  EXPECT_EQ(term.output(), "");
  EXPECT_EQ(term.rawChanges(), 2);
}

TEST_F(TerminalBackendTest, EachFrameIsOneWriteOfWhatChanged) {
  backend.start();
  screen.writeString(3, 5, "ab", 0x1E);
  int writes = term.writes();
  screen.present();
  EXPECT_EQ(term.writes(), writes + 1);
  term.clearOutput();
  screen.writeString(3, 6, "c", 0x1E);
  screen.present();
  EXPECT_EQ(term.output(), "\x1b[3;6H\x1b[93;44mc\x1b[H");
  term.clearOutput();
  screen.present();
  EXPECT_EQ(term.output(), "");
}

TEST_F(TerminalBackendTest, InsertCharacterKeepsWhatIsBeyondTheModel) {
  backend.start();
  screen.writeString(3, 1, "abcdefghijklmnopqrstuvwxyz", 0x07);
  screen.present();
  term.clearOutput();
  screen.writeString(3, 1, "axbcdefghijklmnopqrstuvwxyz", 0x07);
  screen.present();
  EXPECT_EQ(term.output(), "\x1b[3;2H\x1b[@x\x1b[H");
  // 100 columns: what the ICH pushes past column 80, a DCH at 80 made room for.
  term.resizeTo({25, 100});
  term.input("k");
  EXPECT_EQ(screen.readKey(), Key::character('k'));
  term.clearOutput();
  screen.writeString(3, 1, "ayxbcdefghijklmnopqrstuvwxyz", 0x07);
  screen.present();
  EXPECT_EQ(term.output(), "\x1b[3;80H\x1b[P\x1b[78D\x1b[@y\x1b[H");
}

TEST_F(TerminalBackendTest, KeysFromChunksAndTheEscapeDelay) {
  backend.start();
  term.input("\x1b[1;5D");
  term.input("\x1b");   // Esc, then the delay passes
  term.pause();
  term.input("\x1b");   // Esc and a digit close together: F1
  term.input("1");
  term.input("\x7f");   // kbs ^?: Backspace
  std::vector<Key> got;
  for (int i = 0; i < 4; ++i) got.push_back(screen.readKey());
  EXPECT_EQ(got, *parseKeyScript("<Ctrl-Left><Esc><F1><BS>"));
}

// A person types Esc and then a digit or a letter with a pause between:
// the lone Esc waits its window for them. A terminal's own sequence split
// across reads waits only for its tail.
TEST_F(TerminalBackendTest, ALoneEscWaitsAHumanWindowASequenceTailABriefOne) {
  long long now = 1000;
  backend.setClock([&] { return now; });
  backend.setEscapeDelay(300);
  backend.start();
  term.input("\x1b");  // Esc, then 5 in a later read: F5
  term.input("5");
  term.input("\x1b");  // Esc, then x: Alt-X
  term.input("x");
  term.input("\x1b");  // Esc and nothing within the window: Esc
  term.pause();
  term.input("\x1b[1;");  // Ctrl-Left in two reads
  term.input("5D");
  std::vector<Key> got;
  for (int i = 0; i < 4; ++i) got.push_back(screen.readKey());
  EXPECT_EQ(got, *parseKeyScript("<F5><Alt-X><Esc><Ctrl-Left>"));
  EXPECT_EQ(term.waits(), (std::vector<int>{-1, 300, -1, 300, -1, 300, -1, 25}));
}

// A paste comes in pieces; a pause, even inside its end sequence, is no
// reason to decide what is held: the rest is waited for.
TEST_F(TerminalBackendTest, APauseInsideAPasteIsWaitedOut) {
  backend.start();
  term.input("\x1b[200~ld a\r\x1b[2");
  term.pause();
  term.input("01~x");
  std::vector<Key> got;
  for (int i = 0; i < 7; ++i) got.push_back(screen.readKey());
  EXPECT_EQ(got, *parseKeyScript("<Paste>ld a<Enter></Paste>x"));
}

TEST_F(TerminalBackendTest, ALoneEscIsNoKeyWaitingUntilItsWindowIsOver) {
  long long now = 1000;
  backend.setClock([&] { return now; });
  backend.setEscapeDelay(300);
  backend.start();
  term.input("\x1b");
  EXPECT_FALSE(backend.keyWaiting());
  now += 299;
  EXPECT_FALSE(backend.keyWaiting());
  now += 1;
  EXPECT_TRUE(backend.keyWaiting());
  EXPECT_EQ(backend.readKey(), Key::character(0x1B));
  // The window is the rest of it: a read late in the window waits less.
  term.input("\x1b");
  EXPECT_FALSE(backend.keyWaiting());
  now += 200;
  term.pause();
  std::size_t before = term.waits().size();
  EXPECT_EQ(backend.readKey(), Key::character(0x1B));
  EXPECT_EQ(term.waits()[before], 100);
  // A terminal's sequence on its way counts as a key waiting.
  term.input("\x1b[");
  EXPECT_TRUE(backend.keyWaiting());
}

// An Esc that arrives while an earlier one waits (Esc pressed twice, an
// Alt-key and then Esc in one read, a swallowed sequence and then Esc)
// has its own window, counted from its own arrival: the digit typed soon
// after it is still an F-key, not a character typed into the text.
TEST_F(TerminalBackendTest, AnEscAfterAnEarlierOneHasItsOwnWindow) {
  const struct {
    const char* name;
    const char* second;     // arrives 200 ms after the first Esc
    const char* firstKeys;  // what the first Esc and the rest made
  } cases[] = {
      {"EscTwice", "\x1b", "<Esc>"},
      {"AltKeyThenEsc", "x\x1b", "<Alt-X>"},
      {"UnknownSequenceThenEsc", "[99~\x1b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal t;
    TerminalBackend b{t, xtermLike(), false};
    long long now = 1000;
    b.setClock([&] { return now; });
    b.setEscapeDelay(300);
    b.start();
    t.input("\x1b");
    EXPECT_FALSE(b.keyWaiting());
    now += 200;
    t.input(c.second);
    const std::vector<Key> expected = *parseKeyScript(c.firstKeys);
    std::vector<Key> got;
    while (got.size() < expected.size() && b.keyWaiting()) got.push_back(b.readKey());
    EXPECT_EQ(got, expected);
    // 150 ms after the second Esc its window is still open.
    now += 150;
    EXPECT_FALSE(b.keyWaiting());
    t.input("2");
    EXPECT_EQ(b.readKey(), Key::extendedKey(0x3C));
    EXPECT_FALSE(b.keyWaiting());
  }
}

TEST(TerminalBackendEscDelay, FromTheEnvironmentsEscdelay) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {{nullptr, 300}, {"", 300}, {"100", 100}, {"0", 0}, {"1500", 1500},
               {"abc", 300},   {"-5", 300}, {"25ms", 300}, {"99999999999", 300}};
  for (const auto& c : cases)
    EXPECT_EQ(TerminalBackend::escapeDelayFrom(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

TEST_F(TerminalBackendTest, KeyWaitingNeverBlocks) {
  backend.start();
  EXPECT_FALSE(backend.keyWaiting());
  term.input("x");
  EXPECT_TRUE(backend.keyWaiting());
  EXPECT_EQ(backend.readKey(), Key::character('x'));
}

TEST_F(TerminalBackendTest, SmallTerminalShowsNoticeAndInputWaitsForRoom) {
  term.setSize({24, 100});
  backend.start();
  EXPECT_NE(term.output().find(TerminalBackend::kTooSmallNotice), std::string::npos);
  screen.writeString(1, 1, "model", 0x07);
  term.clearOutput();
  screen.present();
  EXPECT_EQ(term.output(), "");  // nothing drawn over the notice
  term.resizeTo({30, 100});
  term.pause();
  term.input("k");
  EXPECT_EQ(screen.readKey(), Key::character('k'));
  // The key came only after the terminal grew; then everything was drawn.
  EXPECT_EQ(term.output().rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(term.output().find("model"), std::string::npos);
}

// Keys typed at the notice are not carried out later, unseen: neither
// whole keys, nor an Esc that would make the next key an Alt-key, nor a
// paste begun there, also when it ends after the terminal grew. Keys that
// had arrived before the terminal shrank stay, and a paste begun before
// goes on whole.
TEST_F(TerminalBackendTest, KeysTypedAtTheNoticeAreDropped) {
  const struct {
    const char* name;
    const char* before;  // read before the terminal shrinks
    std::vector<std::string> atTheNotice;
    const char* after;   // typed once the terminal has grown again
    const char* keys;
  } cases[] = {
      {"Keys", "q", {"x", "\x1b[15~", "\r"}, "k", "qk"},
      {"LoneEsc", "q", {"\x1b"}, "x", "qx"},
      {"Paste", "q", {"\x1b[200~ld a\r\n", "rts\x1b[201~"}, "k", "qk"},
      {"PasteEndingAfter", "q", {"\x1b[200~ld a"}, "b\r\x1b[201~k", "qk"},
      {"PasteBegunBefore", "\x1b[200~ld", {" a\r", "rts"}, "\x1b[201~k", "<Paste>ld a<Enter>rts</Paste>k"},
      {"PasteBegunBeforeEndingThere", "\x1b[200~ld", {" a\x1b[201~x"}, "k", "<Paste>ld a</Paste>k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal t;
    TerminalBackend b{t, xtermLike(), false};
    b.start();
    t.input(c.before);
    b.keyWaiting();  // reads it
    t.resizeTo({20, 70});
    for (const std::string& bytes : c.atTheNotice) t.input(bytes);
    t.resizeTo({25, 80});
    t.pause();
    t.input(c.after);
    std::vector<Key> got;
    const std::vector<Key> expected = *parseKeyScript(c.keys);
    while (got.size() < expected.size()) got.push_back(b.readKey());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(b.keyWaiting());
  }
}

TEST_F(TerminalBackendTest, ShrinkingToTooSmallShowsTheNotice) {
  backend.start();
  screen.present();
  term.resizeTo({20, 60});
  term.resizeTo({25, 80});
  term.pause();  // z is typed once the screen is back
  term.input("z");
  term.clearOutput();
  EXPECT_EQ(screen.readKey(), Key::character('z'));
  std::string out = term.output();
  std::size_t notice = out.find("Please make the terminal");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_NE(out.find("\x1b[2J", notice), std::string::npos);  // redrawn after growing
}

TEST_F(TerminalBackendTest, EndRequestCallsTheHandlerAndUnwinds) {
  int ends = 0;
  backend.setEndHandler([&] { ++ends; });
  backend.start();
  term.endRequest();
  EXPECT_EQ(screen.readKey(), Key::character(0x1B));
  EXPECT_EQ(screen.readKey(), Key::character(0x1B));
  EXPECT_EQ(ends, 1);
}

TEST_F(TerminalBackendTest, EndOfInputIsAnEndRequest) {
  int ends = 0;
  backend.setEndHandler([&] { ++ends; });
  backend.start();
  term.input("");  // read() gives nothing: the terminal is gone
  EXPECT_EQ(screen.readKey(), Key::character(0x1B));
  EXPECT_EQ(ends, 1);
}

// A task that only asks whether a key waits (a download) meets an end
// request also while keys typed earlier are queued.
TEST(TerminalBackendEnd, KeyWaitingMeetsAnEndBehindQueuedKeys) {
  const struct {
    const char* name;
    bool signal;  // else the terminal goes away
  } cases[] = {{"EndRequest", true}, {"EndOfInput", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal t;
    TerminalBackend b{t, xtermLike(), false};
    int ends = 0;
    b.setEndHandler([&] { ++ends; });
    b.start();
    t.input("ab");
    ASSERT_TRUE(b.keyWaiting());  // a and b are queued
    if (c.signal)
      t.endRequest();
    else
      t.input("");
    EXPECT_TRUE(b.keyWaiting());
    EXPECT_EQ(ends, 1);
  }
}

TEST_F(TerminalBackendTest, SuspendHandsTheTerminalBackAndResumeRedrawsAll) {
  backend.start();
  screen.writeString(2, 2, "kept", 0x07);
  screen.present();
  backend.suspend();
  EXPECT_FALSE(term.raw());
  EXPECT_NE(term.output().find("\x1b[?1049l"), std::string::npos);
  backend.resume();
  EXPECT_TRUE(term.raw());
  term.clearOutput();
  screen.present();
  EXPECT_EQ(term.output().rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(term.output().find("kept"), std::string::npos);
}

TEST_F(TerminalBackendTest, TextWhileSuspendedGoesToTheClearedNormalScreen) {
  backend.start();
  term.clearOutput();
  backend.writeWhileSuspended("held\n");
  EXPECT_EQ(term.output(), "");  // the frame writer owns the screen
  backend.suspend();
  term.clearOutput();
  backend.writeWhileSuspended("\n *** banner\n\n");
  EXPECT_EQ(term.output(), "\x1b[H\x1b[2J\r\n *** banner\r\n\r\n");
  backend.resume();
}

TEST_F(TerminalBackendTest, BellIsTheTerminalsBell) {
  backend.start();
  term.clearOutput();
  screen.bell();
  EXPECT_EQ(term.output(), "\x07");
}

TEST(TerminalProfile, FromTerminfoEntries) {
  TerminfoData linux;
  linux.colours = 8;
  linux.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"kbs", "\x7f"}, {"kf1", "\x1b[[A"}, {"kf13", "\x1b[25~"},
                   {"khome", "\x1b[1~"}, {"civis", "\x1b[?25l\x1b[?1c"}, {"cnorm", "\x1b[?25h\x1b[?0c"}};
  TerminalProfile p = profileFromTerminfo(linux);
  EXPECT_TRUE(p.addressable);
  EXPECT_EQ(p.enterAltScreen, "");  // the console has none
  EXPECT_EQ(p.hideCursor, "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(p.keys.backspace, 0x7F);
  // kf13 is left to the decoder, which knows it as the console's Shift-F3.
  EXPECT_EQ(decodeKeys("\x1b[[A\x1b[25~\x1b[1~", p.keys), *parseKeyScript("<F1><Shift-F3><Home>"));

  TerminfoData odd;
  odd.strings = {{"cup", "x"}, {"kbs", "\b"}, {"kLFT5", "\x1b[Od"}, {"kf25", "\x1bOZ"}, {"kcub1", "\b"}};
  TerminalProfile q = profileFromTerminfo(odd);
  EXPECT_EQ(q.keys.backspace, 0x08);
  EXPECT_EQ(q.colours, 0);
  EXPECT_TRUE(wantsMonochrome(q, false));
  EXPECT_FALSE(wantsMonochrome(p, false));
  EXPECT_TRUE(wantsMonochrome(p, true));
  // kcub1 = ^H is not taken: ^H stays the Backspace key.
  EXPECT_EQ(decodeKeys("\x1b[Od\x1bOZ\b", q.keys), *parseKeyScript("<Ctrl-Left><Ctrl-F1><BS>"));

  TerminfoData dumb;
  EXPECT_FALSE(profileFromTerminfo(dumb).addressable);
}

TEST(TerminalProfile, InsertAndDeleteCharacterFromTerminfo) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> strings;
    CountedSequence insert, remove;
  } cases[] = {
      {"both forms", {{"ich1", "\x1b[@"}, {"ich", "\x1b[%p1%d@"}, {"dch1", "\x1b[P"}, {"dch", "\x1b[%p1%dP"}},
       {"\x1b[@", "\x1b[", "@"}, {"\x1b[P", "\x1b[", "P"}},
      // xterm has no ich1: a left-out count of a control sequence is 1.
      {"counted forms only", {{"ich", "\x1b[%p1%d@"}, {"dch", "\x1b[%p1%dP"}},
       {"\x1b[@", "\x1b[", "@"}, {"\x1b[P", "\x1b[", "P"}},
      {"one-cell forms only", {{"ich1", "\x1bQ"}, {"dch1", "\x1bW"}}, {"\x1bQ", "", ""}, {"\x1bW", "", ""}},
      // Padding and arithmetic are not sent: the forms count as missing.
      {"padded or computed", {{"ich", "\x1b[%p1%d@$<5>"}, {"dch", "\x1b[%p1%{1}%+%dP"}}, {}, {}},
      {"neither", {}, {}, {}},
  };
  for (const auto& c : cases) {
    TerminfoData data;
    data.strings = c.strings;
    data.strings["cup"] = "\x1b[%i%p1%d;%p2%dH";
    TerminalProfile p = profileFromTerminfo(data);
    EXPECT_EQ(p.insertChars.one, c.insert.one) << c.what;
    EXPECT_EQ(p.insertChars.before + "|" + p.insertChars.after, c.insert.before + "|" + c.insert.after) << c.what;
    EXPECT_EQ(p.deleteChars.one, c.remove.one) << c.what;
    EXPECT_EQ(p.deleteChars.before + "|" + p.deleteChars.after, c.remove.before + "|" + c.remove.after) << c.what;
  }
  // The installed entries of the terminals the workbench meets have both.
  for (const char* name : {"xterm-256color", "linux", "screen", "tmux-256color"}) {
    TerminfoData data;
    std::string error;
    if (!readTerminfo(name, -1, &data, &error)) continue;
    TerminalProfile p = profileFromTerminfo(data);
    EXPECT_EQ(p.insertChars.times(3), "\x1b[3@") << name;
    EXPECT_EQ(p.deleteChars.times(1), "\x1b[P") << name;
  }
}

TEST(TerminalProfile, InstalledEntriesDecodeToTheirKeys) {
  struct Expect {
    const char* cap;
    const char* keys;
  } expects[] = {
      {"kf1", "<F1>"},     {"kf2", "<F2>"},     {"kf3", "<F3>"},       {"kf4", "<F4>"},
      {"kf5", "<F5>"},     {"kf6", "<F6>"},     {"kf7", "<F7>"},       {"kf8", "<F8>"},
      {"kf9", "<F9>"},     {"kf10", "<F10>"},   {"kf11", "<F11>"},     {"kf12", "<F12>"},
      {"kcuu1", "<Up>"},   {"kcud1", "<Down>"}, {"kcub1", "<Left>"},   {"kcuf1", "<Right>"},
      {"khome", "<Home>"}, {"kend", "<End>"},   {"kpp", "<PgUp>"},     {"knp", "<PgDn>"},
      {"kich1", "<Ins>"},  {"kdch1", "<Del>"},  {"kLFT5", "<Ctrl-Left>"}, {"kRIT5", "<Ctrl-Right>"},
      {"kPRV5", "<Ctrl-PgUp>"}, {"kNXT5", "<Ctrl-PgDn>"}, {"kHOM5", "<Ctrl-Home>"}, {"kEND5", "<Ctrl-End>"},
  };
  int checked = 0;
  for (const char* name : {"xterm", "xterm-256color", "linux", "screen", "tmux-256color", "rxvt", "vt220"}) {
    TerminfoData data;
    std::string error;
    if (!readTerminfo(name, -1, &data, &error)) continue;
    ++checked;
    TerminalProfile p = profileFromTerminfo(data);
    EXPECT_TRUE(p.addressable) << name;
    for (const auto& e : expects) {
      auto it = data.strings.find(e.cap);
      if (it == data.strings.end()) continue;
      EXPECT_EQ(decodeKeys(it->second, p.keys), *parseKeyScript(e.keys)) << name << " " << e.cap;
    }
    EXPECT_EQ(decodeKeys(data.strings.count("kbs") ? data.strings["kbs"] : "\x7f", p.keys),
              *parseKeyScript("<BS>"))
        << name;
  }
  if (checked == 0) GTEST_SKIP() << "no terminfo entries installed";
  TerminfoData xterm;
  std::string error;
  if (readTerminfo("xterm", -1, &xterm, &error)) {
    TerminalProfile p = profileFromTerminfo(xterm);
    EXPECT_GE(p.colours, 8);
    EXPECT_EQ(p.enterAltScreen.find("\x1b[?1049h"), 0u);
    EXPECT_EQ(decodeKeys(xterm.strings["kf13"], p.keys), *parseKeyScript("<Shift-F1>"));
    EXPECT_EQ(decodeKeys(xterm.strings["kf27"], p.keys), *parseKeyScript("<Ctrl-F3>"));
  }
}

}  // namespace
}  // namespace vorn::screen
