#pragma once
// The source reader: delivers the lines of the editor text, of include
// files and of a running macro expansion, one at a time, as read and in
// normal form. Include files are read from disk one line at a time (CR LF or
// LF line ends); no line is kept once the next one is read.

#include <string_view>

#include "asm/run_state.h"

namespace vorn::asm_ {

// The next line for a pass: the next body line of a running expansion, else
// readSourceLine. Counts totalLines and readerLines; may end the expansion
// (lastMacroLine). With normalForm false a line read from a source is
// left without its normal form (line.normalPending), for the caller to
// build with normaliseLine when it needs it.
inline void fetchLine(RunState& run, bool normalForm = true);

// fetchLine for every line but the common one of takeIncludeLine.
void fetchOtherLine(RunState& run, bool normalForm);

// fetchLine for the common line: the next line of an include file, one
// that leaves the file open, taken from the file's block. False, with
// nothing read, for any other line (fetchLine reads that one).
inline bool takeIncludeLine(RunState& run) {
  if (run.level == 1 || run.expandingMacro) return false;
  SourceLevel& top = run.levels[run.level];
  std::string_view raw;
  if (top.ended || !top.file.takeLine(kRawCapacity, &raw)) return false;
  ++run.totalLines;
  ++run.readerLines;
  ++top.lineCount;
  run.fromInclude = true;
  SourceLine& line = run.line;
  line.normalPending = true;
  line.rawData = raw.data();
  line.rawLength = static_cast<std::uint16_t>(raw.size());
  // What follows the line in the block may be read, up to its slack.
  line.rawReadable = static_cast<std::size_t>(top.buffer + IncludeFile::kMapOffset - raw.data());
  return true;
}

// Reads the next line of the current level into run.line and builds its
// normal form; sets endOfSource at the end of the editor text, and marks an
// include file whose last line it delivers as ended. That file is closed
// at the next read, so that while its last line is carried out the level
// and line count are that line's. Counts readerLines.
void readSourceLine(RunState& run);

// Whether the source of the current level has delivered its last line.
inline bool sourceEnded(const RunState& run) {
  return run.level == 1 ? run.endOfSource : run.levels[run.level].ended;
}

// Whether a pass has lines to come: the rest of a running expansion, of
// the editor text, or of an include file (an INCLUDE on the last line of a
// source opens one after that source has ended).
inline bool moreLines(const RunState& run) {
  if (!run.endOfSource || run.expandingMacro) return true;
  for (int level = run.level; level > 1; --level) {
    if (!run.levels[level].ended) return true;
  }
  return false;
}

// Builds line.normalText from line.rawText (the first 150 characters).
// With tryShort false the way for a short line on masks is not tried
// first (the caller has found the line is not one); both ways give the
// same normal form.
void normaliseLine(SourceLine& line, bool tryShort = true);

inline void fetchLine(RunState& run, bool normalForm) {
  if (takeIncludeLine(run)) {
    if (normalForm) normaliseLine(run.line);
    return;
  }
  fetchOtherLine(run, normalForm);
}

// INCLUDE: `operand` is the quoted name in normal form ("NAME'). Opens the
// file as a new level, or raises fatal state 5 (nine include files open)
// or 17 (no such file).
void openInclude(RunState& run, std::string_view operand);

// Closes every include file and returns to level 1.
void closeIncludes(RunState& run);

// The editor text of the run: lines up to its first ^Z (or its end).
void setEditorText(RunState& run, std::string_view text);

// Back to the start of the editor text.
void rewindText(RunState& run);

// Tells the run's progress receiver which source is being read now.
void showSourceName(RunState& run);

}  // namespace vorn::asm_
