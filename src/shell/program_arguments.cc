#include "shell/program_arguments.h"

namespace vorn::shell {

ProgramArguments parseProgramArguments(const std::vector<std::string>& args) {
  ProgramArguments out;
  if (args.empty()) return out;
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    out.action = ProgramArguments::Action::kHelp;
  } else if (first == "--version") {
    out.action = ProgramArguments::Action::kVersion;
  } else if (first == "--assemble") {
    out.action = ProgramArguments::Action::kAssemble;
    out.assembleArgs.assign(args.begin() + 1, args.end());
  } else if (first == "--") {
    if (args.size() > 1) {
      out.hasFileName = true;
      out.fileName = args[1];
    }
  } else if (first.size() > 1 && first[0] == '-') {
    out.action = ProgramArguments::Action::kUsageError;
    out.badOption = first;
  } else {
    out.hasFileName = true;
    out.fileName = first;
  }
  return out;
}

std::string usageLine() {
  return "usage: vorn [FILE] | vorn --assemble FILE [OPTIONS] | vorn --help | vorn --version";
}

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
         "      --cycles              machine cycles in the listing\n"
         "      --macros              list the lines of macro expansions\n"
         "      --includes            list the lines of include files\n"
         "  vorn --help               show this text\n"
         "  vorn --version            show the version\n"
         "\n"
         "Keys: F1 Help, F2 Save, F3 Load, F4 Assemble, F5 Exit, F7 Comm, F9 DOS shell,\n"
         "F10 Menu, Ctrl-F3 reopen the start-up file, Alt-X exit.  Esc followed by a\n"
         "digit 1..9 or 0 is F1..F10.\n"
         "\n"
         "Environment: NO_COLOR (monochrome), VORN_PRINTER (printer command, default\n"
         "lpr), VORN_COM1 and VORN_COM2 (serial devices), COMSPEC (command shell).\n";
}

std::string versionText(const std::string& version) { return "vorn " + version + "\n"; }

}  // namespace vorn::shell
