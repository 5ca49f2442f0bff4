/*
 * Turns the argument list into a ProgramArguments and holds the usage, help and version texts.
 * parseProgramArguments settles the --assemble forms by looking at the first argument itself and
 * leaves the rest to an OptionScanner. The scanner checks long option names on construction, then
 * next() steps through getopt_long until it returns -1, and rest() gives what remains. getopt_long
 * keeps its position in process-wide variables, so one scan has to be finished before another
 * scanner is constructed.
 */
#include "shell/program_arguments.h"

namespace vorn::shell {

namespace {

// Codes of the long options without a short form (beyond every character).
enum : int { kVersionOption = 256 };

// A null flag pointer makes getopt_long return the val, so --help and -h both arrive as 'h'. The
// entry of nulls ends the loops over the names here as well as getopt_long's own.
const option kProgramOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The '=' belongs to the prefix: the bare word --assemble is matched by an exact comparison, and
// --assembler matches neither.
constexpr char kAssembleWithValue[] = "--assemble=";

}  // namespace

OptionScanner::OptionScanner(const std::vector<std::string>& args, const char* shortOptions,
                             const option* longOptions, bool stopAtOperand)
    : longOptions_(longOptions) {
  storage_.reserve(args.size() + 1);
  // getopt_long takes element 0 for the program name and starts at 1, so indexes here are one
  // higher than in args.
  storage_.push_back("vorn");
  storage_.insert(storage_.end(), args.begin(), args.end());
  // The pointers are taken after the last insertion. Growing storage_ later would move the strings
  // and leave argv_ pointing at freed memory.
  for (std::string& a : storage_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  // '+': the options end at the first operand; ':': a missing argument is
  // told from an unknown option.
  shortOptions_ = std::string(stopAtOperand ? "+" : "") + ":" + shortOptions;
  // getopt_long would take an unambiguous abbreviation for the option; a
  // command line in a make file should not change meaning when an option
  // is added, so only whole names count.
  for (std::size_t i = 1; i < storage_.size(); ++i) {
    const std::string& a = storage_[i];
    if (a == "--") break;
    // A lone "-" is an operand, so it ends the options just as a file name does: after "a.asm", a
    // "--bogus" is never looked at.
    if (stopAtOperand && (!startsWith(a, "-") || a == "-")) break;
    if (!startsWith(a, "--")) continue;
    // Cuts out the name between the dashes and the '=': in "--object=hex" the '=' is at 8, so 6
    // characters from position 2 give "object".
    const std::string name = a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
    bool whole = false;
    for (const option* o = longOptions_; o->name; ++o) whole = whole || name == o->name;
    if (!whole) {
      // The loop starts at 1, so an index stored here is never 0, which stands for none.
      abbreviated_ = i;
      break;
    }
  }
  optind = 0;  // glibc: start afresh (a new argument list)
  opterr = 0;
}

int OptionScanner::next(std::string* argument) {
  // This comes before getopt_long is asked at all, so the bad name is reported even when good
  // options precede it: "--help --bogus" gives "unknown option --bogus".
  if (abbreviated_ != 0) {
    const std::string& a = storage_[abbreviated_];
    error_ = "unknown option " + a.substr(0, a.find('='));
    return '?';
  }
  const int argc = static_cast<int>(argv_.size()) - 1;
  // When operands and options may mix, getopt_long reorders the pointers in argv_ while storage_
  // keeps the typed order. rest() therefore reads argv_.
  const int code = getopt_long(argc, argv_.data(), shortOptions_.c_str(), longOptions_, nullptr);
  if (code == -1) return -1;
  if (code == '?' || code == ':') {
    const option* named = nullptr;
    // optopt holds the val of a known long option used wrongly, the letter of a short one, or 0
    // for an unknown long name. "--help=x" leaves 'h', which finds "help" and gives "--help takes
    // no argument"; "-q" finds no entry and is named by its letter.
    for (const option* o = longOptions_; o->name; ++o)
      if (optopt != 0 && o->val == optopt) named = o;
    if (code == ':')
      error_ = (named ? "--" + std::string(named->name) : "-" + std::string(1, static_cast<char>(optopt))) +
               " needs an argument";
    else if (named)
      error_ = "--" + std::string(named->name) + " takes no argument";
    else if (optopt != 0)
      error_ = "unknown option -" + std::string(1, static_cast<char>(optopt));
    else
      error_ = "unknown option " + std::string(argv_[static_cast<std::size_t>(optind) - 1]);
    return '?';
  }
  // optarg is null for an option without an argument, and a string cannot be built from null.
  if (argument) *argument = optarg ? optarg : "";
  return code;
}

std::vector<std::string> OptionScanner::rest() const {
  std::vector<std::string> out;
  // The bound leaves out the closing null pointer. For "-- -odd.asm" optind is 2, past the "--",
  // so the result is "-odd.asm" alone.
  for (std::size_t i = static_cast<std::size_t>(optind); i + 1 < argv_.size(); ++i) out.emplace_back(argv_[i]);
  return out;
}

ProgramArguments parseProgramArguments(const std::vector<std::string>& args) {
  ProgramArguments out;
  // What follows --assemble is batch mode's own command line.
  if (!args.empty() && args[0] == "--assemble") {
    out.action = ProgramArguments::Action::kAssemble;
    out.assembleArgs.assign(args.begin() + 1, args.end());
    return out;
  }
  OptionScanner scan(args, "h", kProgramOptions, true);
  auto usageError = [&](std::string error) {
    out.action = ProgramArguments::Action::kUsageError;
    out.error = std::move(error);
    return out;
  };
  // --assemble is no option of this list but the start of another command
  // line, whose file follows it as an argument of its own.
  if (!args.empty() && startsWith(args[0], kAssembleWithValue)) {
    // sizeof counts the terminating NUL, hence the - 1: 11 characters are dropped and
    // "--assemble=demo.asm" leaves "demo.asm". Without this branch the scanner would report an
    // unknown option --assemble.
    const std::string value = args[0].substr(sizeof kAssembleWithValue - 1);
    return usageError("--assemble takes no value" +
                      (value.empty() ? std::string() : "; the file follows it: vorn --assemble " + value));
  }
  const int first = scan.next(nullptr);
  switch (first) {
    case -1: {
      const std::vector<std::string> files = scan.rest();
      if (!files.empty()) {
        // An empty name would become the name of the directory itself, and
        // a save would write DIRECTORY.ASM beside it (vorn "$1" in a script
        // called without an argument).
        if (files[0].empty()) return usageError("empty file name");
        out.hasFileName = true;
        out.fileName = files[0];
      }
      return out;
    }
    case 'h':
    case kVersionOption: {
      // Options end at the first operand, so the option just returned came from args[0]. The
      // message repeats it as typed, -h or --help.
      const std::string name = args[0];
      // The order matters: rest() is meaningful once next() has returned -1, and || skips it
      // otherwise. A second option fails the first test, a file name the second.
      if (scan.next(nullptr) != -1 || !scan.rest().empty()) return usageError(name + " takes no other arguments");
      out.action = first == 'h' ? ProgramArguments::Action::kHelp : ProgramArguments::Action::kVersion;
      return out;
    }
    default:
      return usageError(scan.error());
  }
}

std::string usageLine() {
  return "usage: vorn [FILE] | vorn --assemble FILE [OPTIONS] | vorn --help | vorn --version";
}

// Begins with usageLine() so that the two texts cannot drift apart; a test checks this.
std::string helpText() {
  return usageLine() +
         "\n"
         "\n"
         "VORN is a workbench for 68HC11 assembly programs: editor, two-pass macro\n"
         "cross-assembler and serial terminal to a target board, in one screen.\n"
         "\n"
         "  vorn [FILE]               edit FILE (default extension .ASM; without a\n"
         "                            name the text starts empty as NONAME.ASM)\n"
         "  vorn --assemble FILE [OPTIONS]\n"
         "                            assemble FILE without the screen (batch mode):\n"
         "                            nothing is printed on success; an error is\n"
         "                            FILE:LINE: message on stderr, exit code 1\n"
         "      --listing             write the listing FILE.lst\n"
         "      --object=hex          write an Intel HEX object file (.hex)\n"
         "      --object=s19          write a Motorola S-record object file (.s19)\n"
         "                            (also --object hex, --object s19; once)\n"
         "      --cycles              machine cycles in the listing (with --listing)\n"
         "      --macros              list the lines of macro expansions (with --listing)\n"
         "      --includes            list the lines of include files (with --listing)\n"
         "  vorn --help               show this text\n"
         "  vorn --version            show the version\n"
         "\n"
         "Keys: F1 Help, F2 Save, F3 Load, F4 Assemble, F5 Exit, F7 Comm, F9 DOS shell,\n"
         "F10 Menu, Ctrl-F3 reopen the start-up file, Alt-X exit.  Esc followed by a\n"
         "digit 1..9 or 0 is F1..F10.\n"
         "\n"
         "Environment: NO_COLOR (monochrome), ESCDELAY (milliseconds Esc waits for a\n"
         "digit or letter, default 300), VORN_PRINTER (printer command, default lpr),\n"
         "VORN_COM1 and VORN_COM2 (serial devices), COMSPEC (command shell).\n";
}

std::string versionText(const std::string& version) { return "vorn " + version + "\n"; }

}  // namespace vorn::shell
