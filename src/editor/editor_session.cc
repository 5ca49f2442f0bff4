/*
 * Allocates, fills, runs and saves one EditorSession, the record that the shell and the editor
 * share. A file's bytes come through readTextFile into session.text, are edited there by
 * runEditor, and go back through fileBytes and platform::saveFile. The functions are thin steps
 * around that shared state: create must succeed before load or run can do anything, and home must
 * follow a load to bring the cursor and block offsets back into the new text. Failures come back
 * as result codes.
 */
#include "editor/editor_session.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/editor_loop.h"
#include "editor/editor_state.h"
#include "editor/file_access.h"
#include "editor/text_file.h"
#include "platform/file_names.h"
#include "screen/screen.h"

namespace vorn::editor {

// Defined here and not in the header because destroying the unique_ptr to EditorState needs the
// complete type, which the header only declares.
EditorSession::EditorSession() = default;
EditorSession::~EditorSession() = default;

int create(EditorSession& session, screen::Screen& screen, std::size_t bufferSize, int left, int top,
           int right, int bottom, bool retraceSync, std::uint16_t modeFlags,
           std::string_view defaultExtension, std::string_view exitKeys, IdleHook idleHook) {
  // Makes create usable on a session already in use; an early return below then leaves it without
  // text or state.
  release(session);
  session.bufferSize = bufferSize;
  // Also keeps the unsigned subtraction below from wrapping: 14152 would leave a limit of 0, and
  // 14153 is the first size accepted, with a limit of 1.
  if (bufferSize <= kWorkAreaSize + 1) return kNoMemory;
  std::size_t limit = bufferSize - kWorkAreaSize - 1;
  // Room past the text for the CR LF kept during a run and the 0x1A mark.
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[limit + 3]);
  // Both allocations stay in locals until nothing more can fail, so returning here or below frees
  // them.
  if (!bytes) return kNoMemory;
  std::unique_ptr<EditorState> state(new (std::nothrow) EditorState(session));
  if (!state) return kNoMemory;

  // Clamps first, then subtracts one: on 80 columns, 80 gives 79, 200 also gives 79, and 0 or less
  // gives 0.
  auto clampCoordinate = [](int v, int high) { return static_cast<std::uint8_t>(std::clamp(v, 1, high) - 1); };
  session.windowLeft = clampCoordinate(left, screen::kColumns);
  session.windowTop = clampCoordinate(top, screen::kRows);
  session.windowRight = clampCoordinate(right, screen::kColumns);
  session.windowBottom = clampCoordinate(bottom, screen::kRows);
  session.modeFlags = modeFlags;
  session.pendingKeys.clear();
  session.idleHook = std::move(idleHook);
  session.retraceSync = retraceSync;
  session.palette = screen.monochrome() ? kMonochromePalette : kColourPalette;
  session.defaultExtension = std::string(defaultExtension.substr(0, 7));
  session.exitKeys = std::string(exitKeys);
  session.text.bytes = std::move(bytes);
  session.text.textLimit = limit;
  session.text.textLength = 0;
  session.text.bytes[0] = 0;
  session.cursorOffset = session.blockStart = session.blockEnd = 0;
  session.flags = 0;
  session.lineEnds = LineEnds::kLf;
  session.screen = &screen;
  // release leaves files alone, so a file system set beforehand survives create.
  if (!session.files) session.files = &realFileAccess();
  session.storedFileName.clear();
  state->screen = &screen;
  state->commands = &standardCommandTable();
  session.state = std::move(state);
  return kCreated;
}

void release(EditorSession& session) {
  session.state.reset();
  session.text.bytes.reset();
  session.text.textLength = 0;
  session.text.textLimit = 0;
  session.pendingKeys.clear();
  session.storedFileName.clear();
  session.cursorOffset = session.blockStart = session.blockEnd = 0;
  session.flags = 0;
  session.loadRefusal = platform::OpenRefusal::kMissing;
  session.loadReadFailed = false;
  session.diskStateKnown = false;
  session.loadTruncated = false;
}

std::string expandFileName(const EditorSession& session, std::string_view name, bool* cut) {
  std::string_view typed = platform::typedNamePart(name);
  if (cut) *cut = typed.size() < name.size();
  std::string full = platform::fullName(typed);
  // A name that was cut gets no extension: "TEST" becomes TEST.ASM, but "NAME WITH" stays NAME.
  // Only the last path part is tested for an extension.
  if (typed.size() == name.size() && !platform::hasExtension(platform::fileNamePart(full))) {
    std::string_view ext = session.defaultExtension;
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (!ext.empty()) full = platform::withDefaultExtension(full, ext);
  }
  return full;
}

std::string expandFileName(const EditorSession& session, std::string_view name) {
  return expandFileName(session, name, nullptr);
}

int load(EditorSession& session, std::string_view name) {
  return loadFullName(session, expandFileName(session, name));
}

int loadFullName(EditorSession& session, std::string_view fullName) {
  // Without a buffer nothing changes, not even the stored name.
  if (!session.text.bytes) return kOpenFailed;
  // A name the file system cannot take is kept whole (never cut to another
  // name): opening it fails, and so does the shell's usability test.
  session.storedFileName = std::string(fullName);
  LoadedText loaded = readTextFile(*session.files, session.storedFileName, session.text.textLimit);
  // Second bound on the length, whatever the reader returned: the copy and the 0 byte after it
  // must fit the textLimit + 3 bytes allocated.
  const std::size_t length = std::min(loaded.bytes.size(), session.text.textLimit);
  std::memcpy(session.text.data(), loaded.bytes.data(), length);
  session.text.textLength = length;
  session.text.data()[session.text.textLength] = 0;
  session.lineEnds = loaded.lineEnds;
  session.loadRefusal = loaded.refusal;
  session.loadReadFailed = loaded.readFailed;
  session.diskState = loaded.facts;
  // Set after a failed open too, so that a file appearing later under this name counts as a
  // change.
  session.diskStateKnown = true;
  session.loadTruncated = loaded.result == kTruncated;
  return loaded.result;
}

void home(EditorSession& session) {
  session.cursorOffset = 0;
  session.blockStart = session.blockEnd = 0;
  session.flags &= static_cast<std::uint16_t>(~kModified);
  // The fields above are reset even without a working state.
  if (session.state) resetWorkingState(*session.state);
}

int run(EditorSession& session, std::string_view keys) {
  if (!session.state || !session.screen) return kDoneExitCode;
  if (!keys.empty()) session.pendingKeys.insert(0, keys);
  // Drops the excess from the back, so the keys just passed in win: 10 new bytes before 250 queued
  // ones make 260, and the last 5 queued are lost.
  if (session.pendingKeys.size() > kMaxPendingKeys) session.pendingKeys.resize(kMaxPendingKeys);
  return runEditor(*session.state);
}

bool isModified(const EditorSession& session) { return (session.flags & kModified) != 0; }

std::string fileName(const EditorSession& session) { return session.storedFileName; }

void setFileName(EditorSession& session, std::string_view fullName) {
  // Must compare before the name is overwritten below; giving the same name again keeps the
  // truncation mark.
  if (fullName != session.storedFileName) session.loadTruncated = false;
  session.storedFileName = std::string(fullName);
  // The recorded facts belong to the old name, so changedOnDisk answers false until the next load
  // or save.
  session.diskStateKnown = false;
}

namespace {

int saveResultFor(platform::SaveStep step) {
  switch (step) {
    case platform::SaveStep::kWrite:
    case platform::SaveStep::kSync:
      return kWriteFailed;
    case platform::SaveStep::kClose:
      return kCloseFailed;
    // Everything before the first write, as well as the backup and rename steps, ends up here.
    default:
      return kCreateFailed;
  }
}

}  // namespace

int save(EditorSession& session, bool makeBackup, std::string* failedFile,
         platform::OpenRefusal* notRegular) {
  // Both outputs get their defaults before the first return. After a success *failedFile still
  // holds the text's name, so the result code decides whether it means anything.
  if (failedFile) *failedFile = session.storedFileName;
  if (notRegular) *notRegular = platform::OpenRefusal::kNone;
  if (!session.text.bytes) return kCreateFailed;
  // A file that already has the backup's name (X.BAK) gets no backup of its
  // own: the safe save leaves it out.
  platform::SaveFailure failure;
  platform::FileFacts saved;
  // view() stops at textLength, so the mark that a run leaves after the text is not part of it;
  // fileBytes decides the line ends and end mark from lineEnds.
  const std::string bytes = fileBytes(session.text.view(), session.lineEnds);
  if (!platform::saveFile(*session.files, session.storedFileName, bytes,
                          makeBackup ? &platform::backupName : nullptr, &failure, &saved)) {
    // An empty failure.file keeps the default set above.
    if (failedFile && !failure.file.empty()) *failedFile = failure.file;
    if (notRegular && failure.step == platform::SaveStep::kNotRegular) *notRegular = failure.kind;
    return saveResultFor(failure.step);
  }
  // Reached only after a complete save. loadTruncated is left as it is, since writing a cut text
  // does not make it whole.
  session.flags &= static_cast<std::uint16_t>(~kModified);
  // Records the facts of the file just written, so that our own save is not taken for someone
  // else's change.
  session.diskState = saved;
  session.diskStateKnown = true;
  return kSaved;
}

bool truncatedAtLoad(const EditorSession& session) { return session.loadTruncated; }

bool changedOnDisk(const EditorSession& session) {
  // With no recorded state there is nothing to compare with, so the answer is no change.
  if (!session.diskStateKnown || !session.files) return false;
  const platform::FileFacts now = session.files->inspect(session.storedFileName, true);
  return now.exists && !platform::sameFileState(session.diskState, now);
}

void writeColoured(const EditorSession& session, int column, int row, std::string_view text) {
  if (session.screen) screen::writeColoured(*session.screen, session.palette, column, row, text);
}

}  // namespace vorn::editor
