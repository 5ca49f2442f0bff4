// The editor on its largest text: keys per second through the headless
// screen for a long key script (typing, line moves, page moves, block copy,
// global replace), and the bytes a terminal is sent per key when every key
// is drawn (no type-ahead) through the real frame writer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/editor_session.h"
#include "screen/headless_backend.h"
#include "screen/measuring_backend.h"
#include "screen/screen.h"

namespace {

using namespace vorn;

// F2: the one exit key of these runs (code 0).
const std::string kExitKeys("\x02\x00\x3C\x00", 4);

// Lines of 249 cells: a label, an instruction, a comment filled up.
std::string fullSizeText(std::size_t bytes) {
  std::string text;
  int n = 0;
  while (text.size() + 251 <= bytes) {
    std::string line = "L";
    line += std::to_string(n++);
    line += "\tLDAA  #$10    ; xy ";
    line.resize(242, 'c');  // the tab takes 8 cells: 249 cells in all
    text += line + "\r\n";
  }
  text.resize(bytes, 'z');
  return text;
}

std::string asmText(int lines, const char* comment = "; count") {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "LOOP";
    text += std::to_string(i);
    text += "   LDAA  #$30  ";
    text += comment;
    text += "\r\n";
  }
  return text;
}

void setText(editor::EditorSession& session, const std::string& text) {
  std::copy(text.begin(), text.end(), session.text.data());
  session.text.textLength = text.size();
  editor::home(session);
}

// One round of the script; the text is the same size after it.
std::string scriptRound() {
  std::string s = "<Ctrl-PgUp>";
  for (int i = 0; i < 30; ++i) s += "<Down>";
  s += "<Ins>";  // overwrite: the lines are full
  for (int i = 0; i < 40; ++i) s += static_cast<char>('a' + i % 26);
  s += "<Ins>";
  for (int i = 0; i < 3; ++i) s += "<PgDn>";
  for (int i = 0; i < 2; ++i) s += "<PgUp>";
  for (int i = 0; i < 20; ++i) s += "<Up><Right>";
  // Copy a whole line as a block, then delete the copy.
  s += "<Home><^K>b<Down><^K>k<Down><Down><^K>c<^K>y";
  // Global replace without asking, and back.
  s += "<^Q>axy<Enter>yx<Enter>GN<Enter>";
  s += "<^Q>ayx<Enter>xy<Enter>GN<Enter>";
  for (int i = 0; i < 10; ++i) s += "<Ctrl-Right>";
  for (int i = 0; i < 10; ++i) s += "<End><Home>";
  return s;
}

void BM_EditorKeysHeadless(benchmark::State& state) {
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  editor::EditorSession session;
  editor::create(session, screen, editor::kStandardBufferSize, 1, 1, 80, 24, true, 3, ".ASM", kExitKeys);
  setText(session, fullSizeText(editor::kStandardTextLimit - 600));
  std::vector<screen::Key> keys = *screen::parseKeyScript(scriptRound() + "<F2>");
  std::size_t total = 0;
  for (auto _ : state) {
    for (const screen::Key& k : keys) backend.push(k);
    benchmark::DoNotOptimize(editor::run(session, ""));
    total += keys.size();
  }
  state.counters["keys/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["textLength"] = static_cast<double>(session.text.textLength);
}
BENCHMARK(BM_EditorKeysHeadless)->Unit(benchmark::kMillisecond);

// Every key is drawn and sent: no key is ever waiting.
class EveryKeyShown : public screen::MeasuringBackend {
 public:
  bool keyWaiting() override { return false; }
};

// Bytes sent for `measured` keys after `setup` keys (the setup's bytes not
// counted). Reports bytes per measured key.
void bytesPerKey(benchmark::State& state, const std::string& text, std::uint16_t mode, const std::string& setup,
                 const std::string& measured) {
  EveryKeyShown backend;
  screen::Screen screen(backend);
  editor::EditorSession session;
  editor::create(session, screen, editor::kStandardBufferSize, 1, 1, 80, 24, true, mode, ".ASM", kExitKeys);
  setText(session, text);
  std::vector<screen::Key> setupKeys = *screen::parseKeyScript(setup);
  std::vector<screen::Key> measuredKeys = *screen::parseKeyScript(measured);
  double perKey = 0;
  for (auto _ : state) {
    for (const screen::Key& k : setupKeys) backend.push(k);
    for (const screen::Key& k : measuredKeys) backend.push(k);
    backend.push(screen::Key::extendedKey(0x3C));
    // Count from the frame that shows the first measured key.
    std::size_t before = 0;
    std::size_t seen = 0;
    session.idleHook = [&](int) {
      if (seen++ == setupKeys.size() + 1) before = backend.bytesSent();
    };
    backend.resetCount();
    editor::run(session, "");
    // The frame before the exit key is the last one counted.
    perKey = static_cast<double>(backend.bytesSent() - before) / static_cast<double>(measuredKeys.size());
    setText(session, text);
  }
  state.counters["bytes/key"] = perKey;
}

// Insert mode shifts the rest of the line: the terminal moves it with one
// insert-character sequence, so the cost does not grow with the line.
void BM_BytesTypingMidLineInsert(benchmark::State& state) {
  std::string cells;
  for (int i = 0; i < 9; ++i) cells += "<Right>";
  bytesPerKey(state, asmText(60), 3, "<Down><Down><Down>" + cells, "abcdefghijklmnopqrst");
}
BENCHMARK(BM_BytesTypingMidLineInsert);

void BM_BytesTypingMidLineInsertLongComment(benchmark::State& state) {
  std::string cells;
  for (int i = 0; i < 9; ++i) cells += "<Right>";
  bytesPerKey(state, asmText(60, "; count the loop down to zero"), 3, "<Down><Down><Down>" + cells,
              "abcdefghijklmnopqrst");
}
BENCHMARK(BM_BytesTypingMidLineInsertLongComment);

void BM_BytesTypingFullLineOverwrite(benchmark::State& state) {
  std::string cells;
  for (int i = 0; i < 30; ++i) cells += "<Right>";
  bytesPerKey(state, fullSizeText(editor::kStandardTextLimit - 600), 2, "<Down><Down>" + cells,
              "abcdefghijklmnopqrst");
}
BENCHMARK(BM_BytesTypingFullLineOverwrite);

void BM_BytesLineDown(benchmark::State& state) {
  std::string down;
  for (int i = 0; i < 40; ++i) down += "<Down>";
  bytesPerKey(state, asmText(200), 3, "", down);
}
BENCHMARK(BM_BytesLineDown);

void BM_BytesPageDown(benchmark::State& state) {
  bytesPerKey(state, asmText(400), 3, "", "<PgDn><PgDn><PgDn><PgDn><PgDn>");
}
BENCHMARK(BM_BytesPageDown);

}  // namespace

BENCHMARK_MAIN();
