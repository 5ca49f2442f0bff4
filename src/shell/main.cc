// vorn: the 68HC11 workbench. See program_arguments.h for the command line.

#include <string>
#include <vector>

#include "shell/program_entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vorn::shell::runProgram(args, VORN_VERSION);
}
