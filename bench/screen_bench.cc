// Screen output and key input: time and bytes of the frame writer for the
// frames the workbench sends most (one typed character, a scrolled text
// window, a full redraw), and the key decoder's speed on typed and pasted
// input.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screen/frame_writer.h"
#include "screen/key_decoder.h"

namespace {

using vorn::screen::Cell;
using vorn::screen::CellGrid;
using vorn::screen::CursorState;
using vorn::screen::KeyDecoder;
using vorn::screen::Key;
using vorn::screen::WriterState;
using vorn::screen::WriterStyle;
using vorn::screen::kColumns;
using vorn::screen::kRows;

// An editor-like screen: a status row, 23 text rows of source, a legend.
CellGrid sourceScreen(int firstLine) {
  CellGrid g;
  for (int c = 1; c <= kColumns; ++c) g.at(1, c) = Cell{' ', 0x70};
  for (int r = 2; r <= 24; ++r) {
    std::string line = "LOOP" + std::to_string(firstLine + r) + "    LDAA  #$30       ; line " + std::to_string(firstLine + r);
    // Columns count from 1, so column c takes character c - 1 of the string. Columns past its end
    // become blanks, so every cell of the row is set.
    for (int c = 1; c <= kColumns; ++c)
      g.at(r, c) = Cell{static_cast<std::uint8_t>(c <= static_cast<int>(line.size()) ? line[static_cast<std::size_t>(c - 1)] : ' '), 0x07};
  }
  // The legend repeats every ten columns: 'F' stands at 1, 11, 21 and so on, while attribute 0x0E
  // covers columns whose remainder is 0, 1 or 2, such as 10, 11 and 12.
  for (int c = 1; c <= kColumns; ++c) g.at(25, c) = Cell{static_cast<std::uint8_t>(c % 10 == 1 ? 'F' : ' '), c % 10 < 3 ? std::uint8_t{0x0E} : std::uint8_t{0x03}};
  return g;
}

void BM_FrameOneTypedCharacter(benchmark::State& state) {
  CellGrid a = sourceScreen(0), b = a;
  // The only cell in which b differs from a; the cursor passed below, column 31, is the one just
  // after it.
  b.at(10, 30) = Cell{'x', 0x07};
  WriterStyle style;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new state in each iteration makes every frame start from the same shown screen. The grid
    // copy is therefore part of the measured time.
    WriterState w;
    w.shown = a;
    w.valid = true;
    w.attr = 0x07;
    w.cursorVisible = 1;
    std::string out = writeFrame(w, b, CursorState{10, 31, true}, style);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameOneTypedCharacter);

void BM_FrameScrolledText(benchmark::State& state) {
  // Row r of b holds the text of row r + 1 of a: row 2 changes from LOOP2 to LOOP3. The status row
  // and the legend are the same in both.
  CellGrid a = sourceScreen(0), b = sourceScreen(1);
  WriterStyle style;
  std::size_t bytes = 0;
  for (auto _ : state) {
    WriterState w;
    w.shown = a;
    w.valid = true;
    w.attr = 0x07;
    std::string out = writeFrame(w, b, CursorState{24, 1, true}, style);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameScrolledText);

void BM_FrameFullRedraw(benchmark::State& state) {
  CellGrid b = sourceScreen(0);
  WriterStyle style;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Unlike the two benchmarks above, nothing is filled in here, so the writer gets a default
    // state with no earlier screen supplied.
    WriterState w;
    std::string out = writeFrame(w, b, CursorState{2, 1, true}, style);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameFullRedraw);

void BM_DecodeTypedKeys(benchmark::State& state) {
  std::string input;
  // Four steps give an escape sequence of 6 bytes, one of 3 and twice "ab", 13 bytes in all, so
  // the input is 3250 bytes long.
  for (int i = 0; i < 1000; ++i) input += i % 4 == 0 ? "\x1b[1;5D" : (i % 4 == 1 ? "\x1bOP" : "ab");
  for (auto _ : state) {
    KeyDecoder d;
    std::vector<Key> keys;
    d.feed(input, keys);
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_DecodeTypedKeys);

void BM_DecodePaste64K(benchmark::State& state) {
  // The input is framed by the bracketed paste markers, ESC [200~ before the text and ESC [201~
  // after it.
  std::string input = "\x1b[200~";
  while (input.size() < 65536) input += "         LDAA  #$30       ; pasted line\r\n";
  input += "\x1b[201~";
  for (auto _ : state) {
    KeyDecoder d;
    std::vector<Key> keys;
    // One decoder takes all pieces, so its state must carry over cuts that fall anywhere in a
    // line. The input slightly exceeds 65536 bytes, and substr shortens the 17th and last piece.
    for (std::size_t pos = 0; pos < input.size(); pos += 4096) d.feed(std::string_view(input).substr(pos, 4096), keys);
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_DecodePaste64K);

}  // namespace

BENCHMARK_MAIN();
