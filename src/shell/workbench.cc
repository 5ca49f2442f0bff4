#include "shell/workbench.h"

#include <functional>

#include "screen/console.h"
#include "shell/dos_shell_command.h"
#include "shell/assemble_command.h"
#include "shell/function_key_line.h"
#include "shell/messages.h"
#include "shell/options_menu.h"

namespace vorn::shell {
namespace {

// Creation parameters of the editor session: a 65504-byte buffer, the
// window from column 1 to 80 and row 1 down to the editor window's bottom
// row, retrace synchronisation on, insert and auto-indent on.
constexpr std::size_t kBufferSize = editor::kStandardBufferSize;
constexpr std::uint16_t kModeFlags = editor::kInsertMode | editor::kAutoIndent;
constexpr std::string_view kDefaultExtension = ".ASM";

constexpr char kExitKeyBytes[] =
    "\x02\x00\x3F"   // 0  F5
    "\x02\x00\x3E"   // 1  F4
    "\x01\x82"       // 2  queued after an assembly error
    "\x02\x00\x44"   // 3  F10
    "\x02\x00\x3D"   // 4  F3
    "\x02\x00\x3C"   // 5  F2
    "\x02\x00\x60"   // 6  Ctrl-F3
    "\x02\x00\x3B"   // 7  F1
    "\x02\x00\x2D"   // 8  Alt-X
    "\x02\x00\x43"   // 9  F9
    "\x02\x00\x41"   // 10 F7
    "\x01\x83"       // 11 queued after a DOS shell with the communication window open
    "\x00";

// Draws 'a'..'d' in palette entries 1 to 4, to read their attributes back.
constexpr std::string_view kColourProbe = "\xFF\x01" "a" "\xFF\x02" "b" "\xFF\x03" "c" "\xFF\x04" "d";

constexpr std::string_view kNoMemory = "Insufficient heap space for text buffer";
constexpr std::string_view kSaveOnExit = "File modified. Save it? ( Y / N / <ESC> ) ";
constexpr std::string_view kSaveFirst = "File modified. Save it? (Y/N) ";

// `command`, after which the screen is put back as it was before it.
std::function<void()> keepingScreenOf(screen::Screen& screen, std::function<void()> command) {
  return [&screen, command = std::move(command)] {
    const screen::CellGrid kept = screen.grid();
    command();
    screen.grid() = kept;
  };
}

}  // namespace

std::string_view shellExitKeys() { return std::string_view(kExitKeyBytes, sizeof kExitKeyBytes - 1); }

const Workbench::DispatchEntry Workbench::kDispatchTable[] = {
    {kExitF5, &Workbench::exitCommand},
    {kExitF4, &Workbench::assembleFromKey},
    {kExitErrorBar, &Workbench::errorBarCommand},
    {kExitF10, &Workbench::menuCommand},
    {kExitF3, &Workbench::loadCommand},
    {kExitF2, &Workbench::saveFromKey},
    {kExitCtrlF3, &Workbench::reopenCommand},
    {kExitF1, &Workbench::helpFromKey},
    {kExitAltX, &Workbench::quitCommand},
    {kExitF9, &Workbench::dosShellFromKey},
    {kExitF7, &Workbench::commWindowCommand},
    {kExitReopenComm, &Workbench::reopenCommWindow},
    {kExitDone, &Workbench::doneCommand},
};

Workbench::Workbench(screen::Screen& screen, const platform::Clock& clock,
                     std::optional<std::string> startupArgument)
    : screen_(screen), clock_(clock), helpPlaces_(programHelpPlaces()), env_(platform::processEnvironment()),
      port_(env_) {
  startupFileName_ = startupArgument ? *startupArgument : std::string(kDefaultStartupName);
}

Workbench::~Workbench() {
  if (sessionCreated_) editor::release(session_);
}

int Workbench::run() {
  if (!start()) return *exitCode_;
  return mainLoop();
}

int Workbench::mainLoop() {
  if (exitCode_) return *exitCode_;
  for (;;) {
    editor::writeColoured(session_, 1, editorBottom_ + 1, functionKeyLine_);
    session_.windowBottom = static_cast<std::uint8_t>(editorBottom_ - 1);
    const int code = editor::run(session_, pendingKeys_);
    pendingKeys_.clear();
    if (dispatch(code)) break;
  }
  if (exitCode_) return *exitCode_;
  endProgram();
  return 0;
}

bool Workbench::start() {
  screen_.clear();
  functionKeyLine_ = buildFunctionKeyLine();
  // startupFileName_ was taken from the command line at construction.
  if (!createSession(24)) return false;
  // The editor's palette is known from here on; messages of the start-up
  // load below are drawn in it (the probe of the next step confirms it).
  colours_ = ShellColours{session_.palette.entry[0], session_.palette.entry[1],
                          session_.palette.entry[2], session_.palette.entry[3]};
  const int code = editor::loadFullName(session_, startupFullName());
  if (!reportLoadResult(code, editor::fileName(session_))) return false;
  editor::home(session_);
  pendingKeys_.clear();
  readColours();
  setAssemblerDefaults(options_);
  // The menu's colours are the shell's; the other colour sets are filled
  // where their windows are opened.
  optionsMenu_.emplace(screen_, buildOptionsMenu(colours_), [this](int item, std::string_view text) {
    return menuItemLabel(options_, item, text);
  });
  blankScreen();
  return true;
}

bool Workbench::createSession(int bottom) {
  const int rc = editor::create(session_, screen_, kBufferSize, 1, 1, 80, bottom, true, kModeFlags,
                                kDefaultExtension, shellExitKeys(),
                                [this](int row) { cursorRow_ = row; });
  if (rc != editor::kCreated) {
    fail(kNoMemory);
    return false;
  }
  sessionCreated_ = true;
  return true;
}

void Workbench::readColours() {
  editor::writeColoured(session_, 1, 25, kColourProbe);
  colours_.frameColour = screen_.attributeAt(25, 1);
  colours_.labelColour = screen_.attributeAt(25, 2);
  colours_.textColour = screen_.attributeAt(25, 3);
  colours_.highlightColour = screen_.attributeAt(25, 4);
}

void Workbench::blankScreen() {
  screen_.clear();
  for (int row = 1; row <= screen::kRows; ++row) screen_.fill(row, 1, screen::kColumns, ' ', 0x00);
}

bool Workbench::dispatch(int exitCode) {
  for (const DispatchEntry& entry : kDispatchTable) {
    if (entry.code != exitCode) continue;
    const After after = (this->*entry.command)();
    return after == After::kEnd || exitCode_.has_value();
  }
  return false;  // a code outside the list: back to the editor
}

void Workbench::endProgram() {
  editor::release(session_);
  sessionCreated_ = false;
  closeSerialPort();
  screen::resetTextWindow(screen_);
  screen::clearScreen(screen_);
}

void Workbench::fail(std::string_view message) {
  showMessage(screen_, colours_, message);
  screen_.placeCursor(editorBottom_, 1);
  screen_.present();
  closeSerialPort();
  fatalMessage_ = std::string(message);
  exitCode_ = 1;
}

// The user asked to save: only a save that happened lets the program end.
// A save that failed, was declined, or whose Save-as name was escaped,
// refused or left empty keeps the text in the editor rather than losing it
// with the end of the program (N to the question is the answer that
// discards the text).
bool Workbench::saveLetsTheProgramEnd(int saveResult) { return saveResult == 0; }

Workbench::After Workbench::exitCommand() {
  if (!editor::isModified(session_)) return After::kEnd;
  screen_.hideCursor();
  showMessage(screen_, colours_, kSaveOnExit);
  const char answer = readChoice(screen_, "YN\x1B");
  screen_.normalCursor();
  if (answer == '\x1B') return After::kEdit;
  if (answer == 'N') return After::kEnd;
  // The Save-as prompt's frame is narrower than this box.
  clearMessage(screen_, colours_, kSaveOnExit);
  return saveLetsTheProgramEnd(saveCommand()) ? After::kEnd : After::kEdit;
}

Workbench::After Workbench::quitCommand() {
  if (!editor::isModified(session_) || !askYesNo(screen_, colours_, kSaveFirst)) return After::kEnd;
  clearMessage(screen_, colours_, kSaveFirst);
  return saveLetsTheProgramEnd(saveCommand()) ? After::kEnd : After::kEdit;
}

Workbench::After Workbench::doneCommand() {
  // Under the current name, also for NONAME.ASM: no Save-as prompt.
  if (saveWithBackupAndReport() != 0) return After::kEdit;
  return After::kEnd;
}

bool Workbench::offerSaveFirst() {
  if (!editor::isModified(session_) || !askYesNo(screen_, colours_, kSaveFirst)) return true;
  return saveWithBackupAndReport() == 0;
}

Workbench::After Workbench::loadCommand() {
  // After a failed save the prompt still comes: escaping it keeps the text.
  if (editor::isModified(session_) && askYesNo(screen_, colours_, kSaveFirst))
    saveWithBackupAndReport();
  const std::string name = promptFileName(" File to Load : ", nullptr, nullptr, NameFor::kLoading);
  if (!name.empty()) loadIntoEditor(name);
  return After::kEdit;
}

Workbench::After Workbench::saveFromKey() {
  saveCommand();
  return After::kEdit;
}

Workbench::After Workbench::reopenCommand() {
  const std::string startup = startupFullName();
  if (!refusesLoading(startup) && offerSaveFirst()) loadIntoEditor(startup, true);
  return After::kEdit;
}

void Workbench::closeSerialPort() {
  port_.closePort();
  commWindowOpen_ = false;
}

Workbench::After Workbench::commWindowCommand() {
  link::CommWindowContext context;
  context.settings = options_.serial;
  context.palette = session_.palette;
  context.frameColour = colours_.frameColour;
  context.labelColour = colours_.labelColour;
  // The window draws only itself after Help: a message about the help file
  // would stay over the editor's rows while the keys go to the board.
  context.help = keepingScreenOf(screen_, [this] { helpCommand(screen_, colours_, helpPlaces_); });
  context.env = env_;
  commWindow_.enter(context, commWindowOpen_, editorBottom_);
  return After::kEdit;
}

Workbench::After Workbench::reopenCommWindow() {
  // The window then sets itself up afresh and reopens the port.
  commWindowOpen_ = false;
  return commWindowCommand();
}

Workbench::After Workbench::helpFromKey() {
  helpCommand(screen_, colours_, helpPlaces_);
  return After::kEdit;
}

Workbench::After Workbench::dosShellFromKey() {
  if (dosShellCommand(screen_, env_, commWindowOpen_, whileShellRuns_)) {
    // The window comes back set up afresh at its first size, whatever size
    // it was parked at. The editor's run for 0x83, which returns at once
    // and draws the cleared screen on its way out, already has that size,
    // so that its rows and key legend meet the new window.
    editorBottom_ = link::kCommSetUpBottom;
    queueKeys("\x83");
  }
  return After::kEdit;
}

Workbench::After Workbench::menuCommand() {
  OptionsMenuCommands commands;
  commands.load = [this] { loadCommand(); };
  // Save and Help leave the menu open, and the menu draws only itself: the
  // screen under their prompts and messages is put back, or a name prompt
  // that is no longer read would stand there while the letters typed go to
  // the menu.
  const auto keepingScreen = [this](std::function<void()> command) {
    return keepingScreenOf(screen_, std::move(command));
  };
  commands.save = keepingScreen([this] { saveCommand(); });
  commands.directory = [this] { directoryCommand(); };
  commands.assemble = [this] { assemble(); };
  commands.help = keepingScreen([this] { helpCommand(screen_, colours_, helpPlaces_); });
  commands.programEnded = [this] { return !running(); };
  return optionsMenuCommand(*optionsMenu_, options_, commands) ? After::kEnd : After::kEdit;
}

void Workbench::assemble() {
  AssembleCommandContext context{
      screen_,
      colours_,
      clock_,
      session_,
      options_.assembly,
      [this] { return saveWithBackupAndReport(); },
      [this](std::string_view fullName) { return loadIntoEditor(fullName, true); },
  };
  const AssembleCommandResult result = assembleCommand(context);
  assemblyMessage_ = result.message;
  if (result.showErrorBar) queueKeys("\x82");
}

Workbench::After Workbench::assembleFromKey() {
  assemble();
  return After::kEdit;
}

Workbench::After Workbench::errorBarCommand() {
  showErrorLine(screen_, colours_, cursorRow_, assemblyMessage_);
  return After::kEdit;
}

}  // namespace vorn::shell
