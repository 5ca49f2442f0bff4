#pragma once
// The workbench: the program's main routine over one Screen. It creates the
// one editor session of the run, loads the start-up file, draws the main
// screen and then alternates between the editor (EDITING) and the command
// belonging to the exit code the editor returned (COMMAND), until a command
// ends the program.
//
// Nothing here knows the terminal: main() hands in a Screen over the
// terminal backend, tests one over the headless backend with scripted keys.
// The Screen and the Clock are borrowed and must outlive the Workbench.
//
// The serial port is the workbench's own: the communication window opens
// it, F10 there closes it, and every end of the program closes it - the end
// sequences, an end with exit code 1, closeSerialPort() on the end after a
// signal, and the destructor.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/editor_session.h"
#include "link/comm_window.h"
#include "link/serial_port.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "shell/help_command.h"
#include "shell/option_settings.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

// The exit codes of the shell's ExitKeyList (the entry numbers), and the
// editor's own done command.
enum ExitCode : int {
  kExitF5 = 0,
  kExitF4 = 1,
  kExitErrorBar = 2,  // queued byte 0x82
  kExitF10 = 3,
  kExitF3 = 4,
  kExitF2 = 5,
  kExitCtrlF3 = 6,
  kExitF1 = 7,
  kExitAltX = 8,
  kExitF9 = 9,
  kExitF7 = 10,
  kExitReopenComm = 11,  // queued byte 0x83
  kExitDone = editor::kDoneExitCode,
};

// The ExitKeyList bytes: F5, F4, 0x82, F10, F3, F2, Ctrl-F3, F1, Alt-X, F9,
// F7, 0x83, each an entry of a length byte and its key bytes (an extended
// key is 0 and its scan code), ended by a 0 length byte.
std::string_view shellExitKeys();

// The start-up default when no file is named.
// Names keep their case on this system, so the default is spelled as the
// unnamed text's name is shown and saved.
inline constexpr std::string_view kDefaultStartupName = "NONAME.ASM";

class Workbench {
 public:
  // startupArgument: the first command-line argument as typed, or nullopt.
  Workbench(screen::Screen& screen, const platform::Clock& clock,
            std::optional<std::string> startupArgument);
  ~Workbench();
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  // Start-up, the main loop and the end sequence. Returns the exit code:
  // 0 after a normal end, 1 when the editor buffer could not be had or a
  // name reaching a load was illegal.
  int run();
  // The two halves of run(), for tests that call a command between them:
  // start() is the start-up (false when it ended the program with exit
  // code 1); mainLoop() runs the editor and the commands, then ends.
  bool start();
  int mainLoop();
  // Performs the command of an exit code as the main loop does; returns
  // whether the program is to end. For tests that drive commands one by one.
  bool dispatch(int exitCode);

  // For an end on SIGHUP/SIGTERM: writes a modified text beside its file as
  // NAME.save (the full name with ".save" appended), in the file's line-end
  // convention; always a new file, never through a link (NAME.save.1, ...
  // when the name is taken; in $HOME or the temporary directory when the
  // file's directory cannot take it, platform/emergency_copy.h). True when
  // nothing needed saving or the copy was written; *savedAs names the copy
  // when one was written, *elsewhere tells that it is not beside the file.
  bool saveEmergencyCopy(std::string* savedAs, std::string* error, bool* elsewhere = nullptr);
  // saveEmergencyCopy for the end of the program, which may be asked for
  // more than once (while the command shell runs, and when it has ended):
  // a text that an earlier call copied, unchanged since, is not copied
  // again; the answer is the earlier copy's.
  bool keepTextForEnd(std::string* savedAs, std::string* error, bool* elsewhere = nullptr);

  // Called at least every 200 ms while the command shell of F9 runs (which
  // holds the terminal, so no key wait sees a signal meanwhile).
  void setWhileShellRuns(std::function<void()> whileShellRuns) {
    whileShellRuns_ = std::move(whileShellRuns);
  }

  // Closes the serial port if it is open (the end after SIGHUP or SIGTERM,
  // which leaves through std::_Exit); the communication window is closed
  // with it.
  void closeSerialPort();

  // The message that went with an exit code 1 (shown in its box on a screen
  // that the end of the program takes away), for the caller to repeat on
  // the standard error. Empty otherwise.
  const std::string& fatalMessage() const { return fatalMessage_; }

  // Source file commands, also reached from the menu.

  // Returns a name typed at the framed prompt, with the default extension
  // added when it has none (".ASM", or ".asm" for a name in lower case);
  // empty when the user escaped, entered nothing (or only blanks), or the
  // name is illegal - or, for loading, names something that cannot be
  // read (a directory, FIFO, device, a file without read permission),
  // which is said with the reason. *refused (when given) tells a refused
  // name from an escape, *empty an empty entry.
  enum class NameFor { kSaving, kLoading };
  std::string promptFileName(std::string_view title, bool* refused = nullptr, bool* empty = nullptr,
                             NameFor purpose = NameFor::kSaving);
  // Replaces the session by a new one holding the named file. False when
  // the program has ended (exit code 1 is set). A name chosen from the
  // directory list is a full name and is taken whole (wholeName).
  bool loadIntoEditor(std::string_view name, bool wholeName = false);
  // False when the program has ended (an illegal name).
  bool reportLoadResult(int code, std::string_view name);
  void reportSaveResult(int code, std::string_view name,
                        platform::OpenRefusal notRegular = platform::OpenRefusal::kNone);
  // Save: asks " Save as : " for the unnamed text first. Returns the
  // save's result code (0 saved, 1..3 failed and reported), kSaveEscaped
  // when the user escaped the Save-as prompt, kSaveNameRefused when the
  // name typed there was illegal, or kSaveNameEmpty when nothing was
  // typed there; nothing is saved in these cases. kSaveDeclined: the file
  // was changed on disk since it was loaded, or the text is what was left
  // of it after a truncated load, and the user answered N to saving over
  // it.
  static constexpr int kSaveEscaped = -1;
  static constexpr int kSaveNameRefused = -2;
  static constexpr int kSaveNameEmpty = -3;
  static constexpr int kSaveDeclined = -4;
  int saveCommand();
  // Directory: mask input, then the pick list; loads the chosen file.
  void directoryCommand();
  // The assemble command (F4, also from the menu). After a failure the
  // error display's key is queued for the next editor run.
  void assemble();
  // The message of the last assembly that failed, until the next one.
  const std::string& assemblyMessage() const { return assemblyMessage_; }
  // True while the program runs (no end with exit code 1 has happened).
  bool running() const { return !exitCode_; }
  // Queues key bytes for the editor's next run, taken before the keyboard
  // (how a command makes the next run return at once: 0x82, 0x83).
  void queueKeys(std::string_view keys) { pendingKeys_.append(keys); }

  // State, for tests and later commands.
  const ShellColours& colours() const { return colours_; }
  const OptionSettings& options() const { return options_; }
  OptionSettings& options() { return options_; }
  int cursorRow() const { return cursorRow_; }
  int editorBottom() const { return editorBottom_; }
  const std::string& startupFileName() const { return startupFileName_; }
  const editor::EditorSession& session() const { return session_; }
  editor::EditorSession& session() { return session_; }
  const std::string& functionKeyLine() const { return functionKeyLine_; }
  const platform::Clock& clock() const { return clock_; }
  bool commWindowOpen() const { return commWindowOpen_; }
  const link::SerialPort& serialPort() const { return port_; }

  // Where Help looks for EDHELP.HLP after the current directory (the
  // program's data directories unless set otherwise), for the Help
  // command's other callers and for tests.
  const HelpFilePlaces& helpPlaces() const { return helpPlaces_; }
  void setHelpPlaces(HelpFilePlaces places) { helpPlaces_ = std::move(places); }
  // The environment that names the DOS shell's interpreter, the serial
  // devices and the download pacing (the process's own unless set
  // otherwise). The port takes it up at its next opening.
  void setEnvironment(platform::EnvLookup env) {
    env_ = std::move(env);
    port_.setEnvironment(env_);
  }

 private:
  enum class After { kEdit, kEnd };
  struct DispatchEntry {
    int code;
    After (Workbench::*command)();
  };
  static const DispatchEntry kDispatchTable[];

  bool createSession(int bottom);
  void readColours();
  void blankScreen();
  void endProgram();
  // Ends with exit code 1: message box, cursor to column 1 of the editor
  // window's bottom row, no key awaited.
  void fail(std::string_view message);

  // The dispatch table's commands.
  After exitCommand();          // F5
  After quitCommand();          // Alt-X
  After doneCommand();          // Ctrl-K Ctrl-D
  After loadCommand();          // F3
  After saveFromKey();          // F2
  After reopenCommand();        // Ctrl-F3
  After commWindowCommand();    // F7
  After reopenCommWindow();     // queued 0x83
  After helpFromKey();          // F1
  After dosShellFromKey();      // F9
  After menuCommand();          // F10
  After assembleFromKey();      // F4
  After errorBarCommand();      // queued 0x82

  // Asks first when the file was changed on disk since it was loaded, and
  // when the text was truncated at load (kSaveDeclined for N); returns the save's result code after reporting
  // it, naming the file that failed.
  int saveWithBackupAndReport();
  // A file that exists but cannot be read is not loaded: the reason is
  // shown, a key awaited, and true returned; the text stays.
  bool refusesLoading(const std::string& fullName);
  // True, with the message's text, when `name` exists but cannot be read:
  // no regular file, no permission, or a read that fails.
  bool cannotLoad(const std::string& name, std::string* message);
  // When the text is modified, asks whether to save it first and saves if
  // so. False when that save failed: the text must then stay in the editor.
  bool offerSaveFirst();
  static bool saveLetsTheProgramEnd(int saveResult);
  bool isUnnamed() const;
  // The start-up file's full name with the default extension, the name
  // taken whole: a command-line argument is one name, blanks and
  // delimiters included (only names typed at a prompt end at them).
  std::string startupFullName() const;
  void clearFirstRow();

  screen::Screen& screen_;
  const platform::Clock& clock_;
  editor::EditorSession session_;
  bool sessionCreated_ = false;
  std::string startupFileName_;
  std::string pendingKeys_;
  int editorBottom_ = 24;
  ShellColours colours_;
  OptionSettings options_;
  std::optional<screen::Menu> optionsMenu_;  // built at start-up
  std::string assemblyMessage_;  // the last failed assembly's, until the next one
  int cursorRow_ = 1;
  std::string functionKeyLine_;
  bool commWindowOpen_ = false;
  HelpFilePlaces helpPlaces_;
  platform::EnvLookup env_;
  link::SerialPort port_;
  link::CommWindow commWindow_{screen_, port_};
  std::optional<int> exitCode_;
  std::string fatalMessage_;
  std::function<void()> whileShellRuns_;
  // The copy keepTextForEnd made: the text's bytes it holds, and where.
  struct KeptCopy {
    std::string bytes;
    std::string path;
    bool elsewhere = false;
  };
  std::optional<KeptCopy> keptCopy_;
};

}  // namespace vorn::shell
