#pragma once
// The editor session: the control record through which the shell drives the
// full-screen editor, and the TextBuffer that holds the source text.
//
// Order of use: create, then load and home, then any number of run with
// shell commands in between, then release. Loading another file is release,
// create, load, home. Between runs the shell may read the text (text(),
// textLength), read and change cursorOffset, windowBottom and pendingKeys;
// the editor takes them up at the start of the next run.
//
// Text layout. The text is one contiguous byte array of at most textLimit
// bytes (51352 for the 65504-byte buffer); lines are separated by CR LF. After
// load the byte after the text is 0. While run is active the editor keeps a
// CR LF of its own after the text; when run returns that CR LF is gone and the
// byte 0x1A follows the text: the end mark the assembler's source reader
// relies on. Offsets (cursorOffset, blockStart, blockEnd, textLength) count
// from the first byte of the text.
//
// Files. Names are full paths with case kept (platform/file_names.h). A file
// with LF bytes and no CR LF pair is an LF file: its LFs become CR LF in the
// text, and save writes it back with LF alone and no 0x1A. Every other file
// is a CR LF file and is saved as the text followed by one 0x1A. A name that
// does not exist yet, or an empty file, takes LF. Only regular files are
// read; saving never writes over the old file (platform/safe_save.h).
//
// No function here throws; failures are the result codes below.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/regular_file.h"
#include "platform/safe_save.h"
#include "screen/coloured_text.h"

namespace vorn::editor {

class FileAccess;
struct EditorState;

// The buffer size the shell asks for, and what the editor's own working area
// takes of it: textLimit = bufferSize - kWorkAreaSize - 1.
inline constexpr std::size_t kStandardBufferSize = 65504;
inline constexpr std::size_t kWorkAreaSize = 14151;
inline constexpr std::size_t kStandardTextLimit = kStandardBufferSize - kWorkAreaSize - 1;  // 51352

// modeFlags bits. Insert, auto-indent and tab mode are toggled by editing
// commands; the block-shown bit belongs to the editor.
inline constexpr std::uint16_t kInsertMode = 0x01;
inline constexpr std::uint16_t kAutoIndent = 0x02;
inline constexpr std::uint16_t kTabMode = 0x08;
inline constexpr std::uint16_t kBlockShown = 0x10;

// flags bits.
inline constexpr std::uint16_t kModified = 0x01;

// create: 0 created, 1 not enough memory (nothing stays allocated).
inline constexpr int kCreated = 0;
inline constexpr int kNoMemory = 1;

// load results. No other value is produced.
inline constexpr int kLoaded = 0;
inline constexpr int kOpenFailed = 1;  // the text is empty, the name stays
inline constexpr int kTruncated = 3;   // longer than textLimit: first textLimit - 5 bytes kept

// save results. Every failure leaves the modified flag set.
inline constexpr int kSaved = 0;
inline constexpr int kCreateFailed = 1;  // includes a failed backup step
inline constexpr int kWriteFailed = 2;   // short write or write error
inline constexpr int kCloseFailed = 3;

// run's result for the editor's own done command (Ctrl-K Ctrl-D).
inline constexpr int kDoneExitCode = -1;

// The most key bytes pendingKeys holds.
inline constexpr std::size_t kMaxPendingKeys = 255;

// Called before the editor takes each key, with the 1-based screen row of
// the editor's cursor (the shell records it). Takes no part in editing.
using IdleHook = std::function<void(int cursorRow)>;

// How the loaded file separated its lines (save writes the same way).
enum class LineEnds : std::uint8_t { kCrLf, kLf };

// Four PC attribute bytes: palette entries 1 to 4 (index 0 to 3).
// Entry 1: text. Entry 2: status row, prompts, control characters in the
// text. Entry 3: the marked block. Entry 4: error messages.
using Palette = screen::TextPalette;
inline constexpr Palette kColourPalette = screen::kColourTextPalette;
inline constexpr Palette kMonochromePalette = screen::kMonochromeTextPalette;

// The text in memory. The bytes are owned by the session; a pointer into
// them is valid until the next run, load or release.
struct TextBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;  // textLimit + 3 bytes (room for CR LF / 0x1A)
  std::size_t textLimit = 0;
  std::size_t textLength = 0;

  const std::uint8_t* data() const { return bytes.get(); }
  std::uint8_t* data() { return bytes.get(); }
  std::string_view view() const {
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes.get()), textLength)
                 : std::string_view();
  }
};

// The control record. Fields the shell may touch are marked; the rest are
// the editor's.
struct EditorSession {
  EditorSession();
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // The editor window on the 80 x 25 screen, 0-based. The shell may change
  // windowBottom between runs (the communication window does).
  std::uint8_t windowLeft = 0, windowTop = 0, windowRight = 79, windowBottom = 23;
  std::size_t bufferSize = 0;
  std::uint16_t modeFlags = 0;
  // Key bytes taken before the keyboard at the next run (an extended key is
  // 0 and its scan code); the shell may set it between runs.
  std::string pendingKeys;
  IdleHook idleHook;
  TextBuffer text;
  std::string defaultExtension;  // ".ASM"
  // The ExitKeyList: entries of a length byte n >= 1 and n key bytes, ended
  // by a length byte 0. An extended key is the byte 0 and its scan code.
  // Entries are numbered from 0; the number is run's ExitCode.
  std::string exitKeys;
  // The cursor's text offset; the shell may set it between runs.
  std::size_t cursorOffset = 0;
  std::size_t blockStart = 0, blockEnd = 0;
  std::uint16_t flags = 0;
  LineEnds lineEnds = LineEnds::kLf;
  bool retraceSync = false;  // accepted and ignored on this platform
  Palette palette = kColourPalette;

  // Set by create; the screen is owned by the shell and outlives the session.
  screen::Screen* screen = nullptr;
  // The file system used by load and save; the real one unless a test sets
  // another before load or save.
  FileAccess* files = nullptr;

  // What the last load found: why the file could not be opened (kNone
  // when it was, kMissing for a name without a file), or that it opened but
  // a read failed.
  platform::OpenRefusal loadRefusal = platform::OpenRefusal::kMissing;
  bool loadReadFailed = false;
  // The file as it was when it was loaded or last saved, for
  // changedOnDisk(); not known after setFileName.
  platform::FileFacts diskState;
  bool diskStateKnown = false;
  // The last load cut the file (kTruncated) and the text still has that
  // file's name: saving it there would replace the whole file by its
  // first part. Read through truncatedAtLoad().
  bool loadTruncated = false;

  std::string storedFileName;            // full path; read through fileName()
  std::unique_ptr<EditorState> state;   // the editor's working area
};

// Allocates the buffer and the editor's working state. Coordinates are
// 1-based screen positions (stored less one). Returns kCreated or kNoMemory
// (also for a bufferSize that leaves no room for text). The palette is the
// monochrome one when the screen's backend asks for it, else the colour one.
int create(EditorSession& session, screen::Screen& screen, std::size_t bufferSize, int left, int top,
           int right, int bottom, bool retraceSync, std::uint16_t modeFlags,
           std::string_view defaultExtension, std::string_view exitKeys, IdleHook idleHook = {});

// Frees everything create allocated; the session is empty afterwards.
void release(EditorSession& session);

// fileName := expandFileName(name); reads the file into the text. Returns
// kLoaded, kOpenFailed (empty text; loadRefusal and loadReadFailed tell a
// missing file from one that exists but cannot be read) or kTruncated. A
// read that fails part way is kOpenFailed, never a text cut short. A 0x1A
// within the last 512 bytes ends the text there (not after a truncation).
// The text never passes textLimit, whatever size the file claims.
int load(EditorSession& session, std::string_view name);
// The same for a name that is already a full path, such as one chosen from
// a directory list: it is stored and opened whole, never cut at a blank or
// one of the characters that end a typed name.
int loadFullName(EditorSession& session, std::string_view fullName);

// Cursor and view to the start of the text, no block, markers and
// remembered positions at the start, modified flag cleared.
void home(EditorSession& session);

// Puts keys in front of the key queue and runs the editor until an exit key:
// returns the ExitKeyList entry's number, or kDoneExitCode for Ctrl-K Ctrl-D.
// The screen is fully drawn when it returns.
int run(EditorSession& session, std::string_view keys);

bool isModified(const EditorSession& session);
std::string fileName(const EditorSession& session);
// Makes `fullName` (already expanded) the text's name (the shell's Save as);
// another name than the text's own ends truncatedAtLoad().
void setFileName(EditorSession& session, std::string_view fullName);

// Writes the text under its name, safely: to a temporary file beside the
// file (through a symbolic link, to the file it names), synced, with the
// mode and owner of the file it replaces; then, with makeBackup and an
// existing, non-empty file, the file becomes the backup (platform::
// backupName, beside the real file) as the new one takes its name.
// Returns kSaved (modified flag cleared), kCreateFailed (also for a failed
// backup step, and for a name held by a directory, FIFO or device),
// kWriteFailed (short write or failed sync) or kCloseFailed. On failure the
// file and its backup are as they were, and *failedFile (may be null)
// names the file that could not be made: the file or its backup;
// *notRegular (may be null) says what held the name when that was no
// regular file (kNone otherwise).
int save(EditorSession& session, bool makeBackup, std::string* failedFile = nullptr,
         platform::OpenRefusal* notRegular = nullptr);

// True when the text holds only the first part of the file under its name:
// the last load was kTruncated, and no other name has been given since.
// Saving under that name replaces the longer file (and, by the next save,
// its backup too) with the shorter text.
bool truncatedAtLoad(const EditorSession& session);

// True when the file under the text's name was changed on disk since it
// was loaded or last saved (another size, modification time or file), or
// appeared where there was none. A file that has gone since counts as
// unchanged: nothing of it is lost by saving.
bool changedOnDisk(const EditorSession& session);

// screen::writeColoured on the session's screen in the session's palette.
void writeColoured(const EditorSession& session, int column, int row, std::string_view text);

// The full name load stores for `name`: the typed name up to a blank, a
// control character or one of " + , ; < = > [ ] |, made absolute against
// the current directory; when the whole name was taken and it has no
// extension, the session's default extension is added (platform rule for
// its spelling). Case is kept.
std::string expandFileName(const EditorSession& session, std::string_view name);
// Same; *cut tells whether the name stopped at one of those characters
// (the block file commands then do nothing).
std::string expandFileName(const EditorSession& session, std::string_view name, bool* cut);

// The text as it stands between runs (ends with the 0x1A mark after a run).
inline std::string_view text(const EditorSession& session) { return session.text.view(); }
inline std::size_t textLength(const EditorSession& session) { return session.text.textLength; }

}  // namespace vorn::editor
