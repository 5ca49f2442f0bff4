#pragma once
// Batch mode: `vorn --assemble FILE [options]`, for make files and editors.
//
//   --listing         write FILE's .lst listing
//   --object=hex      write an Intel HEX object file (.hex)
//   --object=s19      write a Motorola S-record object file (.s19)
//                     (also "--object hex"; at most one --object)
//   --cycles          cycle column in the listing      } only with
//   --macros          list the lines of macro expansions } --listing
//   --includes        list the lines of include files   }
//
// FILE is found and read as the editor's load reads it (default extension
// .ASM/.asm, LF files taken as CR LF, text up to its end mark), and the
// outputs go beside it, where the workbench puts them.

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn::shell {

// The six assembler options and the file, as given on the command line.
struct BatchRequest {
  std::string fileName;
  bool listing = false;
  bool object = false;
  char objectKind = 'h';
  bool cycles = false;
  bool macros = false;
  bool includes = false;
};

// Parses the arguments that follow --assemble (getopt_long: options and the
// file in any order, "--" before a file whose name starts with "-"). False
// with `error` set for an unknown option, a second --object or an unknown
// object kind, --cycles, --macros or --includes without --listing, a
// missing file or a second file.
bool parseBatchRequest(const std::vector<std::string>& args, BatchRequest& request,
                       std::string& error);

// Runs a batch assembly with the arguments that follow --assemble and
// returns the process exit code: 0 success (nothing on stdout), 1 failure
// ("SOURCE:LINE: MESSAGE" on stderr) or unreadable file, 2 usage error.
int runBatchAssemble(const std::vector<std::string>& args);

}  // namespace vorn::shell
