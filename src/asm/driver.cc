// The driver: start of a run, pass 1, pass 2 and the end of the run.

#include <cstring>
#include <memory>
#include <string>

#include "asm/assembler.h"
#include "asm/encoding.h"
#include "asm/line_split.h"
#include "asm/listing.h"
#include "asm/macros.h"
#include "asm/object_file.h"
#include "asm/opcode_table.h"
#include "asm/run_state.h"
#include "asm/source_reader.h"
#include "platform/file_names.h"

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

 private:
  bool visible() const {
    const RunState& r = run_;
    if ((r.expandingMacro || r.lastMacroLine) && !r.macrosView && !r.fields.macroCall) return false;
    if (r.fromInclude && !r.includesView) return false;
    return true;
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
  // A macro called on the last line is still expanded before the pass ends.
  while ((!r.endOfSource || r.expandingMacro) && r.fatalState == kFatalNone) {
    r.extraSize = 0;
    r.lastMacroLine = false;
    fetchLine(r);
    showCounters(r);
    splitLine(r);
    if (r.expandingMacro || r.lastMacroLine) substituteArguments(r);
    if (f.hasLabel) {
      defineLabel(r);
      if (!f.hasLabel) {
        r.raise(kFatalDuplicateLabel);
        return false;
      }
    }
    if (!f.hasOperation) continue;
    lookUpTemplate(r);
    if (!f.hasOperation) startMacroCall(r);
    if (!f.hasOperation) {
      r.raise(kFatalUnrecognized);
      return false;
    }
    if (f.macroCall) continue;
    encodeLinePass1(r);
    const OpcodeTemplate& entry = opcodeTemplate(f.templateIndex);
    if (entry.kind == kKindHeader) listing_.setHeader(f.operand(1));
    r.locationCounter = static_cast<std::uint16_t>(r.locationCounter + entry.size + r.extraSize);
    if (r.parameterError) {
      r.raise(kFatalParameter);
      return false;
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

void Run::pass2() {
  RunState& r = run_;
  LineFields& f = r.fields;
  // A macro called on the last line is still expanded before the pass ends.
  while ((!r.endOfSource || r.expandingMacro) && r.fatalState == kFatalNone) {
    r.lastMacroLine = false;
    // Pass 1 ended a definition with the include file it was read from.
    if (r.skipMacroBody && r.level < r.macroBodyLevel) r.skipMacroBody = false;
    fetchLine(r);
    showCounters(r);
    splitLine(r);
    if (r.expandingMacro || r.lastMacroLine) substituteArguments(r);
    if (f.hasOperation) {
      lookUpTemplate(r);
      if (r.skipMacroBody) {
        // Pass 1 only stored the body's lines: of its marker lines only the
        // closing MACROEND is carried out, so both passes see the same code.
        if (f.hasOperation && opcodeTemplate(f.templateIndex).kind != kKindMacroEnd) {
          f.hasOperation = false;
        }
      } else if (!f.hasOperation) {
        startMacroCall(r);
      }
    }
    const bool show = visible();
    if (!f.hasOperation || f.macroCall) {
      if (r.listingOn && show) {
        listing_.listPlainLine(r.locationCounter, f.macroCall, r.cycleCounterOn, r.line.raw());
      }
      continue;
    }
    encodeLinePass2(r);
    const OpcodeTemplate& entry = opcodeTemplate(f.templateIndex);
    if (entry.kind >= kFirstDirectiveKind) {
      listingDirectivePass2(entry.kind);
      objectDirectivePass2(entry.kind);
    }
    if (r.parameterError) {
      r.raise(kFatalParameter);
      return;
    }
    if (r.listingOn && show) {
      listing_.listCodeLine(r.locationCounter, r.code.codeBytes.data(), r.code.codeLength,
                            entry.kind, r.cycleCounterOn, r.line.raw());
    }
    if (observer_ != nullptr) {
      observer_->lineCode(r.locationCounter, r.code.codeBytes.data(), r.code.codeLength);
    }
    if (r.objectOn) object_.emitLineObject(r.code.codeBytes.data(), r.code.codeLength, r.locationCounter);
    r.locationCounter = static_cast<std::uint16_t>(r.locationCounter + entry.size + r.extraSize +
                                                   r.reserveSize);
  }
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
    if (!object.createObjectFile(path, objectFormatFor(objectKind), &error)) {
      fail(outcome, error.empty() ? std::string(fatalStateText(kFatalObjectFile)) : error);
      return;
    }
  }
  if (listingOn) {
    const platform::Clock& clock = hooks.clock != nullptr ? *hooks.clock : systemClock;
    const std::string path = platform::companionName(sourceName, "lst");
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
  run.progress->passStarted(1);
  showSourceName(run);

  Run passes(run, listing, object, hooks.observer);
  run.pass = 1;
  if (passes.pass1()) {
    passes.endOfPass1();
    if (run.fatalState == kFatalNone) {
      run.pass = 2;
      passes.pass2();
    }
  }

  // End of the run.
  if (run.fatalState != kFatalNone) {
    std::string message = run.errorInsideMacro ? "Inside macro ... " : "";
    message += fatalStateText(run.fatalState);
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
