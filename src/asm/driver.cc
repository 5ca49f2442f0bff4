// The driver: start of a run, pass 1, pass 2 and the end of the run.

#include <cstring>
#include <memory>
#include <string>

#include "asm/assembler.h"
#include "asm/encoding.h"
#include "asm/line_split.h"
#include "asm/line_records.h"
#include "asm/listing.h"
#include "asm/macros.h"
#include "asm/object_file.h"
#include "asm/opcode_table.h"
#include "asm/run_state.h"
#include "asm/source_reader.h"
#include "platform/file_names.h"
#include "platform/safe_save.h"

namespace vorn::asm_ {
namespace {

void showCounters(RunState& run) {
  if (!run.showProgress) return;
  run.progress->lineRead(run.totalLines, run.levels[run.level].lineCount);
}

class Run {
 public:
  Run(RunState& run, ListingWriter& listing, ObjectWriter& object, CodeObserver* observer)
      : run_(run), listing_(listing), object_(object), observer_(observer) {}

  // Pass 1; returns false when the pass stopped at once (states 19 to 21).
  bool pass1();
  void endOfPass1();
  void pass2();
  // Pass 2 from the records alone, reading no source (no listing, no
  // progress): the lines done in full come with their normal form.
  void pass2FromRecords();

 private:
  bool visible() const { return visible(run_.fields.macroCall); }
  bool visible(bool macroCall) const {
    const RunState& r = run_;
    if ((r.expandingMacro || r.lastMacroLine) && !r.macrosView && !macroCall) return false;
    if (r.fromInclude && !r.includesView) return false;
    return true;
  }
  // Pass 2 of a line that pass 1 finished.
  void replay(const LineRecords::Record& record);
  // Pass 2 of a line split anew; false when the pass stops at once.
  bool lineInFull();
  // Pass 1: where the line just fetched stands, and the record of a line
  // that pass 2 does in full, with what pass 2 needs to do it without
  // reading the sources when it will not read them.
  struct RedoPlace {
    std::uint32_t position;
    bool fromExpansion;
    int level;
    std::uint16_t lineCount;
    std::uint32_t nameNumber;
    bool kept;  // the normal form is in keptLine_, not in run.line
  };
  RedoPlace placeOfLine(bool fromExpansion) const {
    const RunState& r = run_;
    const SourceLevel& level = r.levels[r.level];
    return RedoPlace{r.readerLines, fromExpansion, r.level, level.lineCount, level.nameNumber, false};
  }
  void keepLine(RedoPlace& place);
  void addRedo(const RedoPlace& place);
  std::array<char, kNormalCapacity> keptLine_{};
  std::uint16_t keptLength_ = 0;
  bool labelInPlace() const {
    const RunState& r = run_;
    const SymbolNode* node = r.symbols.find(r.fields.label);
    if (node == nullptr) return false;
    const bool equ = r.fields.hasOperation && !r.fields.macroCall &&
                     opcodeTemplate(r.fields.templateIndex).kind == kKindEqu;
    return equ || node->value == r.locationCounter;
  }
  void listingDirectivePass2(std::uint8_t kind);
  void objectDirectivePass2(std::uint8_t kind);

  RunState& run_;
  ListingWriter& listing_;
  ObjectWriter& object_;
  CodeObserver* observer_;
};

bool Run::pass1() {
  RunState& r = run_;
  LineFields& f = r.fields;
  // A macro called on the last line is still expanded, and a file
  // included there read, before the pass ends.
  while (moreLines(r) && r.fatalState == kFatalNone) {
    r.extraSize = 0;
    r.lastMacroLine = false;
    fetchLine(r, false);  // splitLine builds the normal form when it needs it
    showCounters(r);
    splitLine(r);
    if (r.expandingMacro || r.lastMacroLine) substituteArguments(r);
    // The template first: the label of an EQU line is entered among the
    // constants.
    const std::uint16_t templateIndex = f.hasOperation ? r.templates.find(f.pattern) : 0;
    if (f.hasLabel) {
      defineLabel(r, templateIndex != 0 && opcodeTemplate(templateIndex).kind == kKindEqu
                         ? NameKind::kConstant
                         : NameKind::kLabel);
      if (!f.hasLabel) {
        r.raise(kFatalDuplicateLabel);
        return false;
      }
    }
    const bool fromExpansion = r.expandingMacro || r.lastMacroLine;
    if (!f.hasOperation) {
      r.records.addPlain(r.readerLines, fromExpansion);
      continue;
    }
    // The line as it stands, before its step may read or open other lines
    // (MACRO reads the body, INCLUDE opens a file).
    RedoPlace place = placeOfLine(fromExpansion);
    useTemplate(r, templateIndex);
    if (!f.hasOperation) startMacroCall(r);
    if (!f.hasOperation) {
      r.raise(kFatalUnrecognized);
      return false;
    }
    if (f.macroCall) {
      addRedo(place);
      continue;
    }
    if (r.recordsCarryLines && !fromExpansion &&
        opcodeTemplate(f.templateIndex).kind == kKindMacro) {
      keepLine(place);  // the body's lines are read into the same buffer
    }
    const bool finished = encodeLinePass1(r);
    const OpcodeTemplate& entry = opcodeTemplate(f.templateIndex);
    if (entry.kind == kKindHeader) listing_.setHeader(f.operand(1));
    r.locationCounter = static_cast<std::uint16_t>(r.locationCounter + entry.size + r.extraSize);
    if (r.parameterError) {
      r.raise(kFatalParameter);
      return false;
    }
    if (finished) {
      const bool instruction = entry.kind < kFirstDirectiveKind;
      r.records.addCode(place.position,
                        instruction ? LineRecords::Kind::kInstruction : LineRecords::Kind::kData,
                        entry.kind == kKindDirectOrExtended ||
                            entry.kind == kKindPrebyteDirectOrExtended,
                        fromExpansion, r.code.codeBytes.data(),
                        static_cast<std::uint8_t>(r.code.codeLength));
    } else {
      addRedo(place);
    }
  }
  return true;
}

void Run::endOfPass1() {
  RunState& r = run_;
  rewindText(r);
  closeIncludes(r);
  r.locationCounter = 0;
  r.numberBase = 16;
  r.endOfSource = false;
  r.choices.rewind();
  r.macroExpansionCount = 0;
  r.fromInclude = false;
  r.expandingMacro = false;
  r.lastMacroLine = false;
  r.skipConditional = false;
  r.skipMacroBody = false;
  r.readerLines = 0;
  r.includesOpened = 0;
  r.valueLines = 0;
  r.passOneValueCursor = 0;
  r.records.rewind();
  r.useRecords = true;
  if (r.listingOn) listing_.writeFirstPageHeader();
  if (r.fatalState == kFatalNone) {
    r.progress->passStarted(2);
    r.levels[1].lineCount = 0;
    r.totalLines = 0;
  }
}

void Run::listingDirectivePass2(std::uint8_t kind) {
  RunState& r = run_;
  switch (kind) {
    case kKindList: r.listingOn = r.listingOpen; break;
    case kKindNoList: r.listingOn = false; break;
    case kKindPage:
      if (r.listingOn) listing_.pageDirective();
      break;
    case kKindPageLength:
      if (!r.parameterError && !listing_.setPageLength(r.expressionValue)) r.parameterError = true;
      break;
    case kKindPageWidth:
      if (!r.parameterError && !listing_.setPageWidth(r.expressionValue)) r.parameterError = true;
      break;
    case kKindSubheader: listing_.setSubheader(r.fields.operand(1)); break;
    default: break;
  }
}

void Run::objectDirectivePass2(std::uint8_t kind) {
  RunState& r = run_;
  if (!r.objectOn) return;
  if (kind == kKindOrg) {
    object_.flushObjectRecord();
    object_.setObjectAddress(r.locationCounter);
  } else if (kind == kKindReserve) {
    object_.flushObjectRecord();
    object_.setObjectAddress(static_cast<std::uint16_t>(object_.objectAddress() + r.reserveSize));
  }
}

void Run::replay(const LineRecords::Record& record) {
  RunState& r = run_;
  const bool show = r.listingOn && visible(false);
  if (record.kind == LineRecords::Kind::kPlain) {
    if (show) {
      listing_.listPlainLine(r.locationCounter, false, r.cycleCounterOn, r.line.raw(),
                             r.line.rawReadable);
    }
    return;
  }
  if (record.readsChoice) r.choices.next();  // keeps the later lines' choices in step
  if (show) {
    const std::uint8_t kind =
        record.kind == LineRecords::Kind::kInstruction ? kKindInherent : kKindByteData;
    listing_.listCodeLine(r.locationCounter, record.code, record.codeLength, kind,
                          r.cycleCounterOn, r.line.raw(), r.line.rawReadable);
  }
  if (observer_ != nullptr) observer_->lineCode(r.locationCounter, record.code, record.codeLength);
  if (r.objectOn) object_.emitLineObject(record.code, record.codeLength, r.locationCounter);
  r.locationCounter = static_cast<std::uint16_t>(r.locationCounter + record.codeLength);
}

void Run::pass2() {
  RunState& r = run_;
  // A macro called on the last line is still expanded, and a file
  // included there read, before the pass ends.
  while (moreLines(r) && r.fatalState == kFatalNone) {
    r.lastMacroLine = false;
    fetchLine(r, false);
    // Pass 1 ended a definition with the include file it was read from:
    // this line is read from below it.
    if (r.skipMacroBody && r.level < r.macroBodyLevel) r.skipMacroBody = false;
    showCounters(r);
    LineRecords::Record record;
    if (r.useRecords && !r.skipMacroBody) {
      // The passes part at the first line that has no record of its own.
      if (!r.records.take(r.readerLines, &record)) {
        r.useRecords = false;
      } else if (record.kind != LineRecords::Kind::kRedo) {
        replay(record);
        continue;
      }
    }
    if (!lineInFull()) return;
  }
}

bool Run::lineInFull() {
  RunState& r = run_;
  LineFields& f = r.fields;
  splitLine(r);
  if (r.expandingMacro || r.lastMacroLine) substituteArguments(r);
  if (f.hasOperation) {
    lookUpTemplate(r);
    if (!r.skipMacroBody && !f.hasOperation) startMacroCall(r);
  }
  if (r.skipMacroBody && (!f.hasOperation || opcodeTemplate(f.templateIndex).kind != kKindMacroEnd)) {
    // Pass 1 only stored the body's lines: of its marker lines only the
    // closing MACROEND is carried out, so both passes see the same code.
    f.hasOperation = false;
    // Pass 1 ended the body at its first line beginning with $, whatever
    // follows the $ ($ENDM, $MACROEND NAME): pass 2 ends it there too.
    if (r.line.normalLength != 0 && r.line.normalText[0] == '$') r.skipMacroBody = false;
  }
  // Pass 1 gave every label the address of its line (an EQU line's label
  // takes a value instead): a label elsewhere now means the passes did
  // not read the same lines, and the code built on it would be wrong.
  if (f.hasLabel && !labelInPlace()) {
    r.phaseLabel = f.label;
    r.raise(kFatalPhase);
    return false;
  }
  const bool show = visible();
  if (!f.hasOperation || f.macroCall) {
    if (r.listingOn && show) {
      listing_.listPlainLine(r.locationCounter, f.macroCall, r.cycleCounterOn, r.line.raw(),
                             r.line.rawReadable);
    }
    return true;
  }
  encodeLinePass2(r);
  const OpcodeTemplate& entry = opcodeTemplate(f.templateIndex);
  if (entry.kind >= kFirstDirectiveKind) {
    listingDirectivePass2(entry.kind);
    objectDirectivePass2(entry.kind);
  }
  if (r.parameterError) {
    r.raise(kFatalParameter);
    return false;
  }
  if (r.listingOn && show) {
    listing_.listCodeLine(r.locationCounter, r.code.codeBytes.data(), r.code.codeLength,
                          entry.kind, r.cycleCounterOn, r.line.raw(), r.line.rawReadable);
  }
  if (observer_ != nullptr) {
    observer_->lineCode(r.locationCounter, r.code.codeBytes.data(), r.code.codeLength);
  }
  if (r.objectOn) object_.emitLineObject(r.code.codeBytes.data(), r.code.codeLength, r.locationCounter);
  r.locationCounter = static_cast<std::uint16_t>(r.locationCounter + entry.size + r.extraSize +
                                                 r.reserveSize);
  return true;
}

// What a carried record holds: the level, that level's line count and the
// number of its include file (the place of an error), then for a line read
// from a source the length of its normal form and the normal form.
constexpr std::size_t kCarriedPlace = 1 + 2 + 4;

void Run::keepLine(RedoPlace& place) {
  if (run_.line.normalPending) normaliseLine(run_.line);  // the raw line is still there
  keptLength_ = run_.line.normalLength;  // at most 150
  std::memcpy(keptLine_.data(), run_.line.normalText.data(), keptLength_);
  place.kept = true;
}

void Run::addRedo(const RedoPlace& place) {
  RunState& r = run_;
  if (!r.recordsCarryLines) {
    r.records.addRedo(place.position, place.fromExpansion);
    return;
  }
  std::uint8_t carried[kCarriedPlace + 1 + kNormalCapacity];
  carried[0] = static_cast<std::uint8_t>(place.level);
  std::memcpy(carried + 1, &place.lineCount, 2);
  std::memcpy(carried + 3, &place.nameNumber, 4);
  std::size_t length = kCarriedPlace;
  if (!place.fromExpansion) {
    // A line split as read: its raw text is still there (a directive's
    // step reads no line of its own source).
    if (!place.kept && r.line.normalPending) normaliseLine(r.line);
    const std::uint16_t n = place.kept ? keptLength_ : r.line.normalLength;
    carried[length++] = static_cast<std::uint8_t>(n);
    std::memcpy(carried + length, place.kept ? keptLine_.data() : r.line.normalText.data(), n);
    length += n;
  }
  r.records.addRedo(place.position, place.fromExpansion, carried,
                    static_cast<std::uint8_t>(length));
}

void Run::pass2FromRecords() {
  RunState& r = run_;
  while (r.fatalState == kFatalNone) {
    r.lastMacroLine = false;
    LineRecords::Record record;
    if (r.expandingMacro) {
      fetchLine(r);  // the next line of the expansion, with its normal form
      if (!r.records.take(r.readerLines, &record) || !record.fromExpansion) {
        // Pass 1 rules out the runs whose passes can part; should it miss
        // one, the run fails rather than build wrong code.
        r.phaseLabel = kBlankName;
        r.raise(kFatalPhase);
        return;
      }
    } else {
      if (!r.records.takeNext(&record)) return;  // past pass 1's last line
      if (record.fromExpansion) {
        r.phaseLabel = kBlankName;
        r.raise(kFatalPhase);
        return;
      }
      r.readerLines = record.position;
      ++r.totalLines;
    }
    if (record.kind != LineRecords::Kind::kRedo) {
      replay(record);
      continue;
    }
    const std::uint8_t* carried = record.code;
    std::uint16_t count;
    std::uint32_t include;
    std::memcpy(&count, carried + 1, 2);
    std::memcpy(&include, carried + 3, 4);
    r.level = carried[0];
    SourceLevel& place = r.levels[r.level];
    place.lineCount = count;
    if (r.level > 1 && place.nameNumber != include) {  // the level reads another file now
      place.name = r.includeNames[include];
      place.nameNumber = include;
    }
    if (!record.fromExpansion) {
      SourceLine& line = r.line;
      const std::uint8_t n = carried[kCarriedPlace];
      std::memcpy(line.normalText.data(), carried + kCarriedPlace + 1, n);
      line.normalText[n] = ' ';
      line.normalLength = n;
      line.normalPending = false;
      line.rawData = line.rawText.data();
      line.rawReadable = line.rawText.size();
      line.rawLength = 0;
    }
    if (!lineInFull()) return;
  }
}

// Whether writing `output` would replace the file the text was read from:
// the same name, or another name of the same file (a link to it).
bool replacesSource(const std::string& output, std::string_view sourceName) {
  if (output == sourceName) return true;
  platform::SaveFiles& files = platform::realSaveFiles();
  const platform::FileFacts out = files.inspect(output, true);
  if (!out.exists) return false;
  const platform::FileFacts source = files.inspect(std::string(sourceName), true);
  return source.exists && source.device == out.device && source.inode == out.inode;
}

void fail(AssemblyOutcome& outcome, std::string message) {
  outcome.failed = 1;
  outcome.errorSource[1] = '!';
  outcome.errorLine = 0;
  outcome.message = std::move(message);
}

}  // namespace

void assemble(std::string_view sourceName, std::string_view sourceText,
              const AssemblyOptions& options, AssemblyOutcome& outcome,
              const AssemblyHooks& hooks) {
  NoProgress noProgress;
  platform::SystemClock systemClock;
  auto state = std::make_unique<RunState>();
  RunState& run = *state;
  ListingWriter listing;
  ObjectWriter object;

  // Start of the run.
  run.fields.operandBlock = static_cast<char(*)[kOperandCapacity]>(
      run.arena.allocate(sizeof(char[kOperandCapacity]) * kMaxOperands, alignof(char)));
  outcome.failed = 0;
  run.level = 1;
  run.textIndex = 0;
  run.levels[1].lineCount = 0;
  run.numberBase = 16;
  setEditorText(run, sourceText);
  run.progress = hooks.progress != nullptr ? hooks.progress : &noProgress;
  run.showProgress = hooks.progress != nullptr;
  run.listingOn = options.listingOn;
  run.objectOn = options.objectOn;
  run.objectKind = options.objectKind;
  run.cycleCounterOn = options.cycleCounterOn;
  run.macrosView = options.macrosView;
  run.includesView = options.includesView;
  const bool objectOn = options.objectOn;
  const char objectKind = options.objectKind;
  const bool listingOn = options.listingOn;

  std::string error;
  if (objectOn) {
    const std::string path = platform::companionName(sourceName, objectKind == 'h' ? "hex" : "s19");
    if (replacesSource(path, sourceName)) {
      fail(outcome, "Cannot create object file " + path + ": it is the source file.");
      return;
    }
    if (!object.createObjectFile(path, objectFormatFor(objectKind), &error)) {
      fail(outcome, error.empty() ? std::string(fatalStateText(kFatalObjectFile)) : error);
      return;
    }
  }
  if (listingOn) {
    const platform::Clock& clock = hooks.clock != nullptr ? *hooks.clock : systemClock;
    const std::string path = platform::companionName(sourceName, "lst");
    if (replacesSource(path, sourceName)) {
      object.discardObjectFile();
      fail(outcome, "Cannot create listing file " + path + ": it is the source file.");
      return;
    }
    if (!listing.createListingFile(path, sourceName, clock.now(), &error)) {
      object.discardObjectFile();
      fail(outcome, error.empty() ? std::string(fatalStateText(kFatalListingFile)) : error);
      return;
    }
    run.listingOpen = true;
  }
  run.locationCounter = 0;
  run.symbols.reset(&run.arena);
  run.choices.reset(&run.arena);
  run.records.reset(&run.arena);
  run.progress->passStarted(1);
  showSourceName(run);

  Run passes(run, listing, object, hooks.observer);
  run.pass = 1;
  run.recordsCarryLines = !run.listingOpen && !run.showProgress;
  if (passes.pass1()) {
    passes.endOfPass1();
    if (run.fatalState == kFatalNone) {
      run.pass = 2;
      if (run.recordsCarryLines && !run.passesMayPart) {
        run.readsSources = false;
        passes.pass2FromRecords();
      } else {
        passes.pass2();
      }
    }
  }

  // End of the run.
  if (run.fatalState != kFatalNone) {
    std::string message = run.errorInsideMacro ? "Inside macro ... " : "";
    message += fatalStateText(run.fatalState);
    if (run.fatalState == kFatalPhase) {
      message += ' ';
      message += trimmedName(run.phaseLabel);
      message += '.';
    }
    if (run.listingOn) listing.writeFatalSection(message);
    outcome.failed = 1;
    if (run.errorLevel == 1) {
      outcome.errorSource[1] = '!';
    } else {
      outcome.errorSource = run.levels[run.errorLevel].name;
    }
    outcome.errorLine = run.errorLineCount;
    outcome.message = std::move(message);
  } else if (run.listingOn) {
    // The object file is complete: it is written out while the symbol
    // section is made, not after.
    if (objectOn) object.endObjectFile();
    // The records are read: their memory takes the symbols' sort.
    const std::size_t sortBytes = run.symbols.sortMemoryBytes();
    run.symbols.lendSortMemory(run.records.reuseMemory(sortBytes), sortBytes);
    listing.writeSymbolSection(run.symbols);
  }
  // Both files are complete beside their names before either replaces a
  // previous one. The listing documents a failed run as well (up to the
  // fatal line and its message) and takes its name either way; the object
  // file only after a run that succeeded, so that a failed run leaves the
  // previous object file as it was and no partial one can pass for it.
  if (objectOn && !object.finishObjectFile(&error) && outcome.failed == 0) {
    fail(outcome, error.empty() ? std::string(fatalStateText(kFatalObjectFile)) : error);
  }
  if (run.listingOpen && !listing.finishListingFile(&error) && outcome.failed == 0) {
    fail(outcome, error.empty() ? std::string(fatalStateText(kFatalListingFile)) : error);
  }
  if (run.listingOpen && !listing.keepListingFile(&error) && outcome.failed == 0) {
    fail(outcome, error.empty() ? std::string(fatalStateText(kFatalListingFile)) : error);
  }
  if (objectOn && outcome.failed == 0 && !object.keepObjectFile(&error)) {
    fail(outcome, error.empty() ? std::string(fatalStateText(kFatalObjectFile)) : error);
  }
  object.discardObjectFile();  // what was not kept
  closeIncludes(run);
}

}  // namespace vorn::asm_
