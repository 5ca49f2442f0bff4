/*
 * Checks the scripted backend at three levels: the parser alone, a Screen drawing to it and
 * reading from it, and a queue with a gate between two keys. The gate test depends on its order of
 * steps, since each wait is checked against what the queue and the pipe hold at that moment.
 */
#include "screen/headless_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "screen/screen.h"

namespace vorn::screen {
namespace {

TEST(KeyScript, ParsesNamesAndLiterals) {
  struct Case {
    const char* script;
    std::vector<Key> keys;
  } cases[] = {
      {"ab", {Key::character('a'), Key::character('b')}},
      {"<F2>", {Key::extendedKey(0x3C)}},
      {"<Ctrl-F3>", {Key::extendedKey(0x60)}},
      {"<Alt-X><Alt-f>", {Key::extendedKey(0x2D), Key::extendedKey(0x21)}},
      {"<^K>d", {Key::character(0x0B), Key::character('d')}},
      {"<Enter><Esc><lt>", {Key::character(0x0D), Key::character(0x1B), Key::character('<')}},
      {"<Ctrl-PgUp><Shift-F10><x82>", {Key::extendedKey(0x84), Key::extendedKey(0x5D), Key::character(0x82)}},
      {"a<Paste>b<Tab></Paste>c",
       {Key::character('a'), Key::pastedCharacter('b'), Key::pastedCharacter(0x09), Key::pasteEnd(),
        Key::character('c')}},
  };
  for (const auto& c : cases) {
    auto keys = parseKeyScript(c.script);
    ASSERT_TRUE(keys) << c.script;
    EXPECT_EQ(*keys, c.keys) << c.script;
  }
  // Pasted text has no extended keys, and a paste must end.
  for (const char* bad : {"<F0>", "<Nope>", "<F2", "<x00>", "<Ctrl-Q>", "<Paste><Up></Paste>", "<Paste>a",
                          "</Paste>", "<Paste><Paste>"})
    EXPECT_FALSE(parseKeyScript(bad)) << bad;
}

TEST(HeadlessScreen, CellsAndPresentedFrame) {
  HeadlessBackend backend;
  Screen screen(backend);
  // The string starts at column 78, so a, b and c land in 78 to 80 and d, e and f are dropped.
  screen.writeString(25, 78, "abcdef", 0x1E);  // clipped at column 80
  EXPECT_EQ(screen.rowText(25, 78, 3), "abc");
  EXPECT_EQ(screen.attributeAt(25, 80), 0x1E);
  backend.type("x");
  EXPECT_EQ(screen.readKey(), Key::character('x'));
  // The frame must have reached the backend by the time Screen::readKey returns; nothing else here
  // asks for it to be drawn.
  EXPECT_EQ(backend.presented().at(25, 79).ch, 'b');
  EXPECT_EQ(backend.readKey(), Key::character(0x1B));  // script ran out
  EXPECT_EQ(backend.overrun(), 1);
}

// A gate holds the keys after it until its condition holds; waits meanwhile
// end on the wake descriptor or after a short step, and readKey waits.
TEST(HeadlessGate, HoldsLaterKeysUntilReady) {
  HeadlessBackend backend;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<bool> ready{false};
  backend.type("a");
  backend.holdUntil([&] { return ready.load(); });
  backend.type("b");

  EXPECT_EQ(backend.waitForInput(fds[0], -1), WaitResult::kKey);
  EXPECT_EQ(backend.readKey(), Key::character('a'));
  EXPECT_FALSE(backend.keyWaiting());
  // The pipe is still empty, so even an endless timeout of -1 comes back after one short step.
  EXPECT_EQ(backend.waitForInput(fds[0], -1), WaitResult::kTimeout);
  ASSERT_EQ(::write(fds[1], "!", 1), 1);
  EXPECT_EQ(backend.waitForInput(fds[0], -1), WaitResult::kWake);

  // readKey polls the gate on this thread while the other sets the flag, which is why `ready` is
  // atomic.
  std::thread opener([&] { ready = true; });
  EXPECT_EQ(backend.readKey(), Key::character('b'));  // waits for the gate
  opener.join();
  EXPECT_TRUE(backend.exhausted());
  // Zero shows that 'b' came from the script and no Esc was made up while the gate was shut.
  EXPECT_EQ(backend.overrun(), 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace vorn::screen
