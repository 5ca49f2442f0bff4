#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// Expected keys are written as key scripts (headless_backend.h).
std::vector<Key> keys(const char* script) {
  auto k = parseKeyScript(script);
  EXPECT_TRUE(k) << script;
  return k.value_or(std::vector<Key>{});
}

struct Case {
  const char* terminal;
  std::string bytes;
  const char* expected;
};

TEST(KeyDecoder, TerminalSequencesGivePcKeys) {
  const Case cases[] = {
      // Characters and control keys.
      {"any", "aZ9 ~", "aZ9 ~"},
      {"any", "\r", "<Enter>"},
      {"any", "\n", "<Enter>"},
      {"any", "\t", "<Tab>"},
      {"any", "\x01\x0b\x1a", "<^A><^K><^Z>"},
      {"any", "\x03", "<x03>"},  // Ctrl-C is Ctrl-Break's 0x03, no signal
      {"any", "\x1b", "<Esc>"},
      // Esc-digit for F1..F10, Alt as Esc prefix.
      {"any", "\x1b" "1\x1b" "9\x1b" "0", "<F1><F9><F10>"},
      {"any", "\x1bx\x1bX\x1b" "f", "<Alt-X><Alt-X><Alt-F>"},
      // Alt with the meta bit.
      {"meta", "\xf8", "<Alt-X>"},
      {"meta", "\xb3", "<F3>"},
      // xterm.
      {"xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", "<F1><F2><F3><F4>"},
      {"xterm", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "<F5><F6><F7><F8><F9><F10>"},
      {"xterm", "\x1b[23~\x1b[24~", "<F11><F12>"},
      {"xterm", "\x1b[1;2P\x1b[15;2~\x1b[21;2~", "<Shift-F1><Shift-F5><Shift-F10>"},
      {"xterm", "\x1b[1;5R\x1b[13;5~", "<Ctrl-F3><Ctrl-F3>"},
      {"xterm", "\x1b[1;3P\x1b[21;3~", "<Alt-F1><Alt-F10>"},
      {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", "<Up><Down><Right><Left><Home><End>"},
      {"xterm", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", "<Up><Down><Right><Left><Home><End>"},
      {"xterm", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "<Ins><Del><PgUp><PgDn>"},
      {"xterm", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", "<Ctrl-Left><Ctrl-Right><Ctrl-Home><Ctrl-End>"},
      {"xterm", "\x1b[5;5~\x1b[6;5~", "<Ctrl-PgUp><Ctrl-PgDn>"},
      {"xterm", "\x1b[1;2A\x1b[1;2D", "<Up><Left>"},  // Shift-arrows: the plain codes
      {"xterm", "\x1b[97;3u\x1b[27;5;107~", "<Alt-A><^K>"},
      // tmux and screen.
      {"tmux", "\x1b[1~\x1b[4~", "<Home><End>"},
      {"tmux", "\x1b[1;5D\x1b[5;5~", "<Ctrl-Left><Ctrl-PgUp>"},
      // rxvt.
      {"rxvt", "\x1b[7~\x1b[8~\x1b[5^\x1bOd\x1bOc", "<Home><End><Ctrl-PgUp><Ctrl-Left><Ctrl-Right>"},
      {"rxvt", "\x1b[13^\x1b[25~", "<Ctrl-F3><Shift-F3>"},
      // Linux console.
      {"linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "<F1><F2><F3><F4><F5>"},
      {"linux", "\x1b[1~\x1b[4~\x1b[2~\x1b[3~", "<Home><End><Ins><Del>"},
      // Unknown complete sequences are swallowed, never typed.
      {"any", "a\x1b[99~b\x1b[<0;3;4Mc\x1b[?1;2cd\x1bO~e", "abcde"},
      // So are a terminal's late answers to colour queries, either ending.
      {"any", "a\x1b]11;rgb:0000/0000/0000\x07" "b\x1b]10;rgb:ffff/ffff/ffff\x1b\\c", "abc"},
      {"any", "\x1b]x", "<Esc>]x"},  // no number: Esc and ']' as typed
      // UTF-8 becomes code page 437 where it has the character.
      {"any", "\xc3\xa9\xe2\x94\x82\xc3\xbf", "<x82><xB3><x98>"},
      {"any", "\xe2\x82\xac\xe2\x98\xba", ""},  // euro sign, smiley: not typed
      // Esc and a character that starts no sequence: both as typed.
      {"any", "\x1b,", "<Esc>,"},
      {"any", "\x1b\x1b[A", "<Esc><Up>"},
      // Lone prefixes at the end of input: Esc-[ and Esc-O are typed keys.
      {"any", "\x1b[", "<Esc>["},
      {"any", "\x1bO", "<Alt-O>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeKeys(c.bytes), keys(c.expected)) << c.terminal << ": " << c.expected;
  // Ctrl-@ (the NUL byte) is the BIOS's extended key 3.
  EXPECT_EQ(decodeKeys(std::string(1, '\0')), std::vector<Key>{Key::extendedKey(0x03)});
}

TEST(KeyDecoder, BackspaceFollowsTheTerminalsKbs) {
  KeyTable del;  // kbs = ^?
  del.backspace = 0x7F;
  KeyTable ctrlH;  // kbs = ^H
  ctrlH.backspace = 0x08;
  EXPECT_EQ(decodeKeys("\x7f\x08", del), (std::vector<Key>{Key::character(0x08), Key::character(0x7F)}));
  EXPECT_EQ(decodeKeys("\x08\x7f", ctrlH), (std::vector<Key>{Key::character(0x08), Key::character(0x7F)}));
}

TEST(KeyDecoder, TerminalTableComesFirst) {
  KeyTable t;
  t.sequences.push_back({"\x1b[11;5~", Key::extendedKey(0x5E)});  // a terminal's own Ctrl-F1
  t.sequences.push_back({"\x1bZZ", Key::extendedKey(0x85)});      // and some odd F11
  EXPECT_EQ(decodeKeys("\x1b[11;5~\x1bZZ", t), keys("<Ctrl-F1><F11>"));
  // A prefix of a table entry waits for the rest.
  KeyDecoder d(t);
  std::vector<Key> out;
  d.feed("\x1bZ", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.feed("Z", out);
  EXPECT_EQ(out, keys("<F11>"));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsWaitForTheirEnd) {
  KeyDecoder d;
  std::vector<Key> out;
  d.feed("x\x1b", out);
  EXPECT_EQ(out, keys("x"));
  EXPECT_TRUE(d.pending());
  d.feed("[1;", out);
  EXPECT_TRUE(d.pending());
  d.feed("5D", out);
  EXPECT_FALSE(d.pending());
  d.feed("\xc3", out);
  EXPECT_TRUE(d.pending());
  d.feed("\xa9", out);
  EXPECT_EQ(out, keys("x<Ctrl-Left><x82>"));
}

TEST(KeyDecoder, FlushDecidesWhatAPendingPrefixWas) {
  struct FlushCase {
    std::string held;
    const char* expected;
  } cases[] = {
      {"\x1b", "<Esc>"},         // lone Esc after the delay
      {"\x1b[1;5", ""},          // a cut-off sequence is dropped
      {"\x1b]11;rgb:00", ""},    // so is a cut-off answer
      {"\x1b]", "<Esc>]"},       // Esc and ']' typed
      {"\xe1", "<Alt-A>"},       // a UTF-8 lead byte alone was a meta key
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::vector<Key> out;
    d.feed(c.held, out);
    EXPECT_TRUE(out.empty());
    d.flush(out);
    EXPECT_EQ(out, keys(c.expected)) << c.expected;
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, PasteArrivesAsTypedText) {
  struct PasteCase {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"\x1b[200~ld a\r\nrts\n\x1b[201~", "<Paste>ld a<Enter>rts<Enter></Paste>"},
      {"\x1b[200~a\rb\x1b[201~\x1b[A", "<Paste>a<Enter>b</Paste><Up>"},
      // Control bytes and sequences inside the paste trigger nothing.
      {"\x1b[200~\x0b" "d\x1b[A\tx\x1b[201~", "<Paste>d[A<Tab>x</Paste>"},
      {"\x1b[200~\xc3\xa9\x1b[201~", "<Paste><x82></Paste>"},
      // Typed after the paste: keys again.
      {"\x1b[200~\t\x1b[201~\t\r", "<Paste><Tab></Paste><Tab><Enter>"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeKeys(c.bytes), keys(c.expected)) << c.expected;

  // The end marker split across reads.
  KeyDecoder d;
  std::vector<Key> out;
  d.feed("\x1b[200~ab\r", out);
  EXPECT_TRUE(d.inPaste());
  d.feed("\n\x1b[20", out);
  d.feed("1~\x1bOP", out);
  EXPECT_FALSE(d.inPaste());
  EXPECT_EQ(out, keys("<Paste>ab<Enter></Paste><F1>"));
  // A pasted key is never the typed key of a command.
  EXPECT_NE(out[2], Key::character(0x0D));

  // A pause inside the end marker (or a character) decides nothing: the
  // rest of a paste always comes.
  const struct {
    const char* before;  // up to the pause
    const char* after;
    const char* expected;
  } pauses[] = {
      {"\x1b[200~ab\x1b[20", "1~x", "<Paste>ab</Paste>x"},
      {"\x1b[200~ab\xc3", "\xa9\x1b[201~x", "<Paste>ab<x82></Paste>x"},
  };
  for (const auto& c : pauses) {
    KeyDecoder p;
    std::vector<Key> got;
    p.feed(c.before, got);
    p.flush(got);
    EXPECT_TRUE(p.inPaste()) << c.expected;
    p.feed(c.after, got);
    EXPECT_EQ(got, keys(c.expected));
  }
}

TEST(KeyDecoder, HowTheBytesAreSplitDoesNotMatter) {
  // Sequences of every kind, run together as fast typing delivers them.
  const std::string pieces[] = {"\x1b[1;5D", "a", "\x1bOP", "\x1b[[B", "\xc3\xa9", "\x1b[15;2~", "\r\n",
                                "\x1bx", "\x1b[200~p\r\nq\x1b[201~", "\x1b[99~", "\x7f", "\x1b" "5", "\x1b[5^"};
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 12; ++i) bytes += pieces[rng() % std::size(pieces)];
    std::vector<Key> whole = decodeKeys(bytes);
    KeyDecoder d;
    std::vector<Key> split;
    for (std::size_t pos = 0; pos < bytes.size();) {
      std::size_t n = 1 + rng() % 5;
      d.feed(std::string_view(bytes).substr(pos, n), split);
      pos += n;
    }
    d.flush(split);
    ASSERT_EQ(split, whole) << round;
  }
}

}  // namespace
}  // namespace vorn::screen
