// The source file commands of the workbench: the framed file-name prompt,
// loading into a fresh session, the load and save messages, Load, Save
// (with Save as for the unnamed text), Directory, and the emergency copy.

#include <cstdio>

#include "editor/current_text.h"
#include "editor/text_file.h"
#include "platform/emergency_copy.h"
#include "platform/environment.h"
#include "platform/file_names.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/line_input.h"
#include "screen/pick_list.h"
#include "screen/window.h"
#include "shell/messages.h"
#include "shell/workbench.h"

namespace vorn::shell {
namespace {

constexpr int kTypedNameLength = 48;
constexpr int kMaskLength = 18;
constexpr std::uint8_t kMaskAttr = 0x1F;  // bright white on blue
constexpr std::string_view kUnnamed = "NONAME.ASM";
constexpr std::string_view kChangedOnDisk = "File changed on disk since it was loaded. Save anyway? (Y/N) ";
constexpr std::string_view kTruncatedSave = "File was truncated at load. Save the shorter text anyway? (Y/N) ";

const char* saveErrorText(int code) {
  switch (code) {
    case editor::kCreateFailed:
      return "Unable to create output file ";
    case editor::kWriteFailed:
      return "Error while writing output to ";
    case editor::kCloseFailed:
      return "Unable to close output file ";
    default:
      return nullptr;
  }
}

// "Cannot read file NAME: is a FIFO" and the like, for a file that exists
// but is no readable regular file.
std::string cannotReadText(std::string_view name, platform::OpenRefusal why, bool readFailed) {
  return "Cannot read file " + std::string(name) + ": " +
         (readFailed ? std::string("a read failed") : std::string(platform::describeRefusal(why)));
}

bool isRefusal(platform::OpenRefusal why) {
  return why != platform::OpenRefusal::kNone && why != platform::OpenRefusal::kMissing;
}

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace


bool Workbench::isUnnamed() const {
  return platform::equalsIgnoringCase(platform::fileNamePart(editor::fileName(session_)), kUnnamed);
}

std::string Workbench::startupFullName() const {
  return platform::withDefaultExtension(platform::fullName(startupFileName_));
}

void Workbench::clearFirstRow() {
  screen_.placeCursor(1, 1);
  screen::clearToEndOfLine(screen_);
}

bool Workbench::cannotLoad(const std::string& name, std::string* message) {
  // Read as the load will read it, before the text is given up for it: a
  // file that opens but fails a read would otherwise end the program.
  const editor::LoadedText trial = editor::readTextFile(
      session_.files ? *session_.files : editor::realFileAccess(), name, session_.text.textLimit);
  if (trial.result != editor::kOpenFailed || (!trial.readFailed && !isRefusal(trial.refusal)))
    return false;
  *message = cannotReadText(name, trial.refusal, trial.readFailed);
  return true;
}

bool Workbench::refusesLoading(const std::string& fullName) {
  std::string message;
  if (!cannotLoad(fullName, &message)) return false;
  showMessage(screen_, colours_, message + " hit any key ...");
  waitForAnyKey(screen_);
  return true;
}

std::string Workbench::promptFileName(std::string_view title, bool* refused, bool* empty,
                                      NameFor purpose) {
  if (refused) *refused = false;
  if (empty) *empty = false;
  screen::drawFrame(screen_, 10, 11, 60, 13, colours_.frameColour, title);
  screen::LineInputSpec spec;
  spec.row = 12;
  spec.column = 11;
  spec.maxLength = kTypedNameLength;
  spec.promptAttr = colours_.textColour;
  spec.textAttr = colours_.textColour;
  spec.overwrite = true;
  spec.cursorOnFirst = true;
  const screen::LineInputResult input = screen::lineInput(screen_, spec);
  // An empty entry names no file: a cancel, as Esc is.
  if (input.escaped) return {};
  if (isBlank(input.text)) {
    if (empty) *empty = true;
    return {};
  }
  std::string name = input.text;
  if (!platform::hasExtension(name)) name = platform::withDefaultExtension(name, "ASM");
  // Loading and saving take a name only up to a blank or one of
  // " + , ; < = > [ ] |: a typed name holding one would name another file
  // than the one typed, so it is refused like a name that cannot be created.
  const bool cut = platform::typedNamePart(name).size() < name.size();
  if (!cut && purpose == NameFor::kLoading && refusesLoading(name)) {
    if (refused) *refused = true;
    return {};
  }
  if (cut || !platform::fileExists(name)) {
    if (cut || !platform::nameIsUsable(name)) {
      showMessage(screen_, colours_, "Illegal file name " + name + " hit any key ...");
      waitForAnyKey(screen_);
      if (refused) *refused = true;
      return {};
    }
    screen::clearToEndOfLine(screen_);
    clearFirstRow();
  }
  return name;
}

bool Workbench::loadIntoEditor(std::string_view name, bool wholeName) {
  editor::release(session_);
  sessionCreated_ = false;
  if (!createSession(editorBottom_)) return false;
  const int code = wholeName ? editor::loadFullName(session_, name) : editor::load(session_, name);
  if (!reportLoadResult(code, editor::fileName(session_))) return false;
  editor::home(session_);
  pendingKeys_.clear();
  return true;
}

bool Workbench::reportLoadResult(int code, std::string_view name) {
  switch (code) {
    case editor::kLoaded:
      clearFirstRow();
      return true;
    case editor::kOpenFailed:
      // A file that is there but cannot be read is not a new file: an empty
      // text saved under its name would take its place.
      if (session_.loadReadFailed || isRefusal(session_.loadRefusal)) {
        fail(cannotReadText(name, session_.loadRefusal, session_.loadReadFailed));
        return false;
      }
      // A name that can be created is a new, empty file; one that cannot
      // is not a file name at all.
      if (!platform::nameIsUsable(name)) {
        fail("Illegal file name " + std::string(name));
        return false;
      }
      screen::clearToEndOfLine(screen_);
      clearFirstRow();
      return true;
    case editor::kTruncated:
      showMessage(screen_, colours_, "File TRUNCATED (Do not save) ... hit any key");
      screen_.bell();
      waitForAnyKey(screen_);
      clearFirstRow();
      return true;
    default:
      return true;
  }
}

void Workbench::reportSaveResult(int code, std::string_view name, platform::OpenRefusal notRegular) {
  const char* text = saveErrorText(code);
  if (!text) return;
  // A FIFO, device or directory holding the name is said.
  const std::string why = isRefusal(notRegular) ? ": " + std::string(platform::describeRefusal(notRegular)) : "";
  showMessage(screen_, colours_, std::string(text) + std::string(name) + why + " Hit any key ...");
  waitForAnyKey(screen_);
}

int Workbench::saveWithBackupAndReport() {
  // Someone else's change would go into the backup only, and the next save
  // would lose it.
  if (editor::changedOnDisk(session_) && !askYesNo(screen_, colours_, kChangedOnDisk))
    return kSaveDeclined;
  // The text is the first part of the file only: a save replaces the
  // whole file, the next one its backup. So every such save asks.
  if (editor::truncatedAtLoad(session_) && !askYesNo(screen_, colours_, kTruncatedSave))
    return kSaveDeclined;
  std::string failed;
  platform::OpenRefusal notRegular = platform::OpenRefusal::kNone;
  const int code = editor::save(session_, true, &failed, &notRegular);
  reportSaveResult(code, failed, notRegular);
  return code;
}

int Workbench::saveCommand() {
  if (isUnnamed()) {
    bool refused = false, empty = false;
    const std::string name = promptFileName(" Save as : ", &refused, &empty);
    if (name.empty()) return refused ? kSaveNameRefused : empty ? kSaveNameEmpty : kSaveEscaped;
    // A name that could not be saved to is not kept: the text stays
    // unnamed, as it was, and the next save asks for a name again. What
    // the new name cleared is put back; a failed save changes nothing else.
    const std::string unnamed = editor::fileName(session_);
    const bool diskStateKnown = session_.diskStateKnown, truncated = session_.loadTruncated;
    editor::setFileName(session_, editor::expandFileName(session_, name));
    const int code = saveWithBackupAndReport();
    if (code != 0) {
      editor::setFileName(session_, unnamed);
      session_.diskStateKnown = diskStateKnown;
      session_.loadTruncated = truncated;
    }
    return code;
  }
  return saveWithBackupAndReport();
}

void Workbench::directoryCommand() {
  screen::WindowSpec spec;
  spec.box = screen::Rect{20, 10, 40, 12};
  spec.framed = true;
  spec.cleared = true;
  spec.bodyAttr = colours_.textColour;
  spec.frameAttr = colours_.frameColour;
  spec.titleAttr = colours_.frameColour;
  spec.title = " Directory ";
  std::optional<screen::Window> window = screen::Window::create(screen_, spec);
  if (window) window->show();
  screen::LineInputSpec input;
  input.row = 11;
  input.column = 21;
  input.maxLength = kMaskLength;
  input.initial = "*.asm";
  input.promptAttr = kMaskAttr;
  input.textAttr = kMaskAttr;
  input.clearOnFirstChar = true;
  const screen::LineInputResult mask = screen::lineInput(screen_, input);
  if (window) window->remove();
  window.reset();
  if (mask.escaped || isBlank(mask.text)) return;
  screen::PickListSpec list;
  list.left = 1;
  list.top = 3;
  list.bottom = 15;
  list.columns = 1;
  list.frameAttr = colours_.frameColour;
  list.titleAttr = colours_.frameColour;
  list.itemAttr = colours_.textColour;
  list.selectedAttr = colours_.highlightColour;
  const screen::PickFileResult picked = screen::pickFile(screen_, mask.text, list);
  // Loading replaces the text, so unsaved changes are offered for saving
  // first, as Load does.
  if (picked.status == screen::kPickChosen && !picked.fullName.empty() &&
      !refusesLoading(picked.fullName) && offerSaveFirst())
    loadIntoEditor(picked.fullName, true);
}

bool Workbench::saveEmergencyCopy(std::string* savedAs, std::string* error, bool* elsewhere) {
  if (!sessionCreated_) return true;
  bool modified = false;
  const std::string text = editor::currentText(session_, &modified);
  if (!modified) return true;
  const platform::EmergencyCopy copy =
      platform::writeEmergencyCopy(platform::realSaveFiles(), editor::fileName(session_),
                                   editor::fileBytes(text, session_.lineEnds),
                                   platform::processEnvironment());
  if (!copy.saved) {
    if (error) *error = copy.error;
    return false;
  }
  if (savedAs) *savedAs = copy.path;
  if (elsewhere) *elsewhere = copy.elsewhere;
  return true;
}

bool Workbench::keepTextForEnd(std::string* savedAs, std::string* error, bool* elsewhere) {
  std::string bytes;
  if (sessionCreated_) {
    bool modified = false;
    bytes = editor::fileBytes(editor::currentText(session_, &modified), session_.lineEnds);
    if (modified && keptCopy_ && keptCopy_->bytes == bytes) {
      if (savedAs) *savedAs = keptCopy_->path;
      if (elsewhere) *elsewhere = keptCopy_->elsewhere;
      return true;
    }
  }
  std::string path;
  bool away = false;
  if (!saveEmergencyCopy(&path, error, &away)) return false;
  if (!path.empty()) keptCopy_ = KeptCopy{std::move(bytes), path, away};
  if (savedAs) *savedAs = path;
  if (elsewhere) *elsewhere = away;
  return true;
}

}  // namespace vorn::shell
