#pragma once
// The state of one assembly run. One RunState exists per call of
// assemble(); every step of the assembler works on the RunState it is
// given, so two runs never share anything. Records that outlive a line
// (symbol nodes, macro definitions and their lines, direct/extended
// choices, the operand block) come from `arena`, which is released as a
// whole when the run ends.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "asm/address_choices.h"
#include "asm/assembler.h"
#include "asm/include_file.h"
#include "asm/line_records.h"
#include "asm/symbols.h"
#include "asm/template_index.h"

namespace vorn::asm_ {

inline constexpr int kNormalCapacity = 150;   // characters of a normal form
inline constexpr int kRawCapacity = 255;      // characters kept of a raw line
inline constexpr int kMaxOperands = 40;       // operands collected per line
inline constexpr int kOperandCapacity = 150;  // characters of one operand
inline constexpr int kLineCodeCapacity = 80;  // code bytes of one line
inline constexpr int kMaxLevel = 10;          // editor text + 9 include files

// On x86 the splitter classifies characters with byte shuffles (SSSE3)
// when the processor it runs on has them (RunState::byteShuffles).
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define VORN_BYTE_SHUFFLES 1
inline bool processorShufflesBytes() { return __builtin_cpu_supports("ssse3") != 0; }
#else
inline bool processorShufflesBytes() { return false; }
#endif
inline constexpr int kIncludeNameCapacity = static_cast<int>(kSourceNameCapacity);
static_assert(kIncludeNameCapacity > kNormalCapacity, "an include file's name is never cut");
inline constexpr int kMacroLineCapacity = 50;
inline constexpr int kMacroArguments = 5;
inline constexpr int kMaxConditionals = 5;
inline constexpr int kStackCapacity = 40;     // expression stacks
inline constexpr std::uint8_t kFirstDirectiveKind = 75;
inline constexpr std::uint8_t kFirstStringLengthKind = 50;

// Fatal states; the text of each is fatalStateText(code).
enum FatalCode : std::uint16_t {
  kFatalNone = 0,
  kFatalTooManySet = 1,
  kFatalTooManySetNot = 2,
  kFatalIfNotFound = 3,
  kFatalIfNotNotFound = 4,
  kFatalIncludeTooDeep = 5,
  kFatalDsParameter = 6,
  kFatalEquParameter = 7,
  kFatalOrgParameter = 8,
  kFatalTooManyLabels = 11,  // more names than the symbol table can number
  kFatalMacroParameter = 15,
  kFatalMacroLabelTooLong = 16,
  kFatalIncludeNotFound = 17,
  kFatalParameter = 19,
  kFatalUnrecognized = 20,
  kFatalDuplicateLabel = 21,
  kFatalBraceNotFound = 22,
  // Not in the classic table: output files that cannot be written.
  kFatalListingFile = 23,
  kFatalObjectFile = 24,
  // Not in the classic table: more macro expansions in one pass than the
  // 16-bit expansion count can number (a macro whose body calls itself).
  kFatalTooManyExpansions = 25,
  // Not in the classic table: an include file whose reading failed part way.
  kFatalIncludeRead = 26,
  // Not in the classic table: an INCLUDE naming something that exists but
  // is no readable regular file.
  kFatalIncludeDirectory = 30,
  kFatalIncludeFifo = 31,
  kFatalIncludeDevice = 32,
  kFatalIncludeNotRegular = 33,  // a socket, or anything else that is no file
  kFatalIncludePermission = 34,
  kFatalIncludeNotOpened = 35,   // any other reason the open failed
  // Not in the classic table: a label whose address in pass 2 is not the
  // value pass 1 gave it (an include file changed between the passes, or
  // the passes read different lines). The message goes on with the name.
  kFatalPhase = 27,
};

// The message text of a fatal state (empty for 0 and unknown codes).
std::string_view fatalStateText(std::uint16_t code);

// The current line, as read and in normal form. Overwritten by every fetch.
struct SourceLine {
  // The line as read (tabs and case kept): rawData points into the editor
  // text for its lines, else into rawText, which holds include file lines
  // and stored macro lines.
  std::array<char, kRawCapacity + 16> rawText{};
  const char* rawData = rawText.data();
  std::uint16_t rawLength = 0;
  // Bytes that may be read from rawData on (at least rawLength): the
  // normaliser reads whole 16-byte chunks in place when they fit.
  std::size_t rawReadable = kRawCapacity + 16;
  // normalText[normalLength] is always a blank, a sentinel for scanners;
  // the room past it lets the normaliser copy whole 16-byte blocks.
  std::array<char, kNormalCapacity + 16> normalText{};
  std::uint16_t normalLength = 0;
  bool normalPending = false;  // read without building normalText yet
  // A line split as read (splitLine's cut of short lines) keeps its normal
  // form pending: its operands are views into this copy of the raw line,
  // upper-cased with tabs as blanks, at the raw line's positions.
  std::array<char, 64 + 32> upperText{};

  std::string_view raw() const { return {rawData, rawLength}; }
  std::string_view normal() const { return {normalText.data(), normalLength}; }
};

// The current line, split.
struct LineFields {
  Name label{};      // blank-filled
  bool hasLabel = false;
  Name pattern{};    // operation word, blank, punctuation with one ^ per operand
  bool hasOperation = false;
  // The operand texts: views into the line's normal form, into a macro
  // argument slot, or into `operandBlock` for a braced operand whose blanks
  // were dropped. Valid until the next line is fetched.
  std::array<std::string_view, kMaxOperands> operandText{};
  std::uint16_t operandCount = 0;
  bool operandsCut = false;  // more operands than kMaxOperands: the rest were not collected
  // kMaxOperands slots of kOperandCapacity characters, from the arena.
  char (*operandBlock)[kOperandCapacity] = nullptr;
  std::uint16_t templateIndex = 0;  // 1..375 when a template matched
  bool macroCall = false;           // the operation names a macro

  std::string_view operand(int n) const { return operandText[n - 1]; }  // n counts from 1
};

// The code of the current line (pass 2).
struct LineCode {
  std::array<std::uint8_t, kLineCodeCapacity> codeBytes{};  // [0] is the first byte
  std::uint16_t codeLength = 0;
};

struct MacroLine {
  std::array<char, kMacroLineCapacity> lineText{};
  std::uint8_t length = 0;
  MacroLine* next = nullptr;  // null only on the body's terminator
};

struct MacroDefinition {
  Name name{};
  MacroLine* body = nullptr;  // first line; the terminator when the body is empty
  MacroDefinition* next = nullptr;
};

struct ConditionalVariable {
  Name name{};
  bool value = false;
};

// One source of lines: level 1 is the editor text, 2..10 include files.
struct SourceLevel {
  IncludeFile file;                                 // include levels only
  char* buffer = nullptr;                           // its block, from the arena
  std::array<char, kIncludeNameCapacity> name{};    // as written, NUL-terminated
  std::uint16_t lineCount = 0;
  // Its last line has been read: the file is closed at the next read, so
  // that the level and its line count stay those of the last line while
  // that line is carried out (an INCLUDE on it nests one level deeper).
  bool ended = false;
  std::uint32_t nameNumber = 0;  // its entry in RunState::includeNames, the one `name` holds
};

struct RunState {
  RunState() : arena(initialBuffer.data(), initialBuffer.size()) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // Memory of the run.
  std::array<std::byte, 64 * 1024> initialBuffer;
  std::pmr::monotonic_buffer_resource arena;

  // Options as given, and the copies that directives change.
  bool listingOn = false;  // LIST, NOLIST and END change it in pass 2
  bool objectOn = false;
  char objectKind = 'h';
  bool cycleCounterOn = false;
  bool macrosView = false;
  bool includesView = false;
  bool listingOpen = false;  // a listing file was created

  AssemblyProgress* progress = nullptr;  // never null during a run
  bool showProgress = true;              // false: nobody looks, skip the counters

  const TemplateIndex templates;

  int pass = 1;
  std::uint16_t fatalState = kFatalNone;
  bool parameterError = false;
  bool labelsResolved = false;

  std::uint16_t locationCounter = 0;
  std::int16_t extraSize = 0;
  std::uint16_t reserveSize = 0;
  std::uint8_t numberBase = 16;

  // Source reader.
  std::string_view text;          // the editor text, up to its first ^Z
  const char* textLimit = nullptr;  // the end of the text as handed over
  std::uint32_t textIndex = 0;    // byte offset of the next line of text
  int level = 1;
  std::array<SourceLevel, kMaxLevel + 1> levels{};  // [1..10]
  bool endOfSource = false;
  bool fromInclude = false;
  std::uint16_t totalLines = 0;
  // Lines delivered in this pass: read from a source (macro bodies that
  // pass 1 stores included) or from a running expansion. The position of a
  // line in the passes' common order.
  std::uint32_t readerLines = 0;
  SourceLine line;

  // The line split and its code. byteShuffles: the splitter may use the
  // processor's byte shuffles (the tests switch it off to compare).
  bool byteShuffles = processorShufflesBytes();
  LineFields fields;
  LineCode code;

  // Symbols.
  SymbolTable symbols;
  SymbolNode* currentSymbol = nullptr;
  std::uint16_t labelCount = 0;

  // Expression results.
  std::uint16_t expressionValue = 0;
  std::uint16_t stringLength = 0;
  std::array<std::uint8_t, kOperandCapacity> stringCodes{};

  // Direct/extended choices of pass 1, replayed in pass 2.
  AddressChoiceList choices;

  // What pass 1 finished of each line, taken by pass 2 while the passes
  // read the same lines from the same files.
  LineRecords records;
  bool useRecords = false;
  // An evaluation of this line took a value that pass 2 may not find
  // again: a name missing from the table when it was looked up (a forward
  // reference, a macro-local label or an R/P register name).
  bool passDependent = false;
  // The ORG, DS/RMB and EQU lines of a pass, counted, and the values that
  // pass 1 took for those of them whose reading pass 2 may not share
  // (passDependent): pass 2 must read the same value, or the addresses
  // and values after such a line are not the ones pass 1 gave out.
  struct PassOneValue {
    std::uint32_t line;  // the count of the ORG, DS or EQU line
    std::uint16_t value;
  };
  std::pmr::vector<PassOneValue> passOneValues{&arena};
  std::uint32_t valueLines = 0;        // in this pass
  std::size_t passOneValueCursor = 0;  // pass 2: the next entry to compare
  // The include files of pass 1, in the order they were opened, to tell
  // pass 2 whether it reads the same files.
  std::pmr::vector<IncludeFile::Identity> includeIdentities{&arena};
  std::size_t includesOpened = 0;  // in this pass
  // Pass 2 can do without the sources: nothing is listed and no progress
  // shown, so pass 1's records carry what pass 2 needs of each line it does
  // in full (then the names of pass 1's include files are kept too).
  bool recordsCarryLines = false;
  std::pmr::vector<std::array<char, kIncludeNameCapacity>> includeNames{&arena};
  // Pass 1 met something that makes pass 2 read other lines than it did
  // (a macro body whose end pass 2 would not see where pass 1 did, or a
  // macro defined from inside an expansion): pass 2 reads the sources.
  bool passesMayPart = false;
  bool readsSources = true;  // false while pass 2 works from the records alone

  // Macros and conditional assembly.
  MacroDefinition* firstMacro = nullptr;
  MacroDefinition* lastMacro = nullptr;
  MacroLine* expansionCursor = nullptr;
  std::array<Name, kMacroArguments> macroArguments{};
  std::uint16_t macroExpansionCount = 0;
  bool expandingMacro = false;
  bool lastMacroLine = false;
  bool skipConditional = false;
  bool skipMacroBody = false;
  int macroBodyLevel = 1;  // pass 2: the source level of the MACRO line being skipped
  std::array<ConditionalVariable, kMaxConditionals> conditionals{};
  int conditionalCount = 0;

  // Where the first fatal state was raised: the source level current then,
  // its line count, and whether the line came from a macro expansion.
  int errorLevel = 1;
  std::uint16_t errorLineCount = 0;
  bool errorInsideMacro = false;
  Name phaseLabel{};  // the label of a phase error

  // Raises a fatal state; the first one raised stays.
  void raise(std::uint16_t code) {
    if (fatalState != kFatalNone) return;
    fatalState = code;
    errorLevel = level;
    errorLineCount = levels[level].lineCount;
    errorInsideMacro = expandingMacro || lastMacroLine;
  }
};

}  // namespace vorn::asm_
