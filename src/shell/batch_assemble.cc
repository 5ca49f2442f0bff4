#include "shell/batch_assemble.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "asm/assembler.h"
#include "editor/editor_session.h"
#include "editor/file_access.h"
#include "editor/text_file.h"
#include "platform/file_names.h"
#include "shell/program_arguments.h"

namespace vorn::shell {
namespace {

constexpr char kEndMark = 0x1A;

int usageError(const std::string& error) {
  std::fprintf(stderr, "vorn: %s\n%s\n", error.c_str(), usageLine().c_str());
  return 2;
}

// Why a file could not be read, for the message. Nothing but a regular
// file was opened, so a FIFO or a device named here never blocks.
std::string readFailure(const editor::LoadedText& loaded) {
  if (loaded.readFailed) return "cannot be read";
  if (loaded.refusal == platform::OpenRefusal::kMissing) return std::strerror(ENOENT);
  return std::string(platform::describeRefusal(loaded.refusal));
}

}  // namespace

bool parseBatchRequest(const std::vector<std::string>& args, BatchRequest& request,
                       std::string& error) {
  request = BatchRequest{};
  bool haveFile = false;
  for (const std::string& arg : args) {
    if (arg == "--listing") {
      request.listing = true;
    } else if (arg == "--object=hex") {
      request.object = true;
      request.objectKind = 'h';
    } else if (arg == "--object=s19") {
      request.object = true;
      request.objectKind = 's';
    } else if (arg == "--cycles") {
      request.cycles = true;
    } else if (arg == "--macros") {
      request.macros = true;
    } else if (arg == "--includes") {
      request.includes = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (haveFile) {
      error = "more than one file: " + request.fileName + ", " + arg;
      return false;
    } else if (arg.empty()) {
      error = "empty file name";
      return false;
    } else {
      request.fileName = arg;
      haveFile = true;
    }
  }
  if (!haveFile) {
    error = "--assemble needs a file";
    return false;
  }
  return true;
}

int runBatchAssemble(const std::vector<std::string>& args) {
  BatchRequest request;
  std::string error;
  if (!parseBatchRequest(args, request, error)) return usageError(error);

  // The name as the user gave it, with the default extension the load adds;
  // it is what error lines name, so that an editor can open it.
  const std::string shownName = platform::withDefaultExtension(request.fileName, "ASM");
  const std::string fullName = platform::fullName(shownName);

  editor::LoadedText loaded =
      editor::readTextFile(editor::realFileAccess(), fullName, editor::kStandardTextLimit);
  if (loaded.result == editor::kOpenFailed) {
    std::fprintf(stderr, "vorn: %s: %s\n", shownName.c_str(), readFailure(loaded).c_str());
    return 1;
  }
  if (loaded.result == editor::kTruncated) {
    // The workbench would assemble the first part only; a batch run must
    // not report that as a success.
    std::fprintf(stderr, "vorn: %s: too long for the editor text (at most %zu bytes)\n",
                 shownName.c_str(), editor::kStandardTextLimit);
    return 1;
  }
  loaded.bytes.push_back(kEndMark);

  asm_::AssemblyOutcome outcome;
  asm_::NullProgressDisplay noProgress;
  asm_::AssemblyHooks hooks;
  hooks.progress = &noProgress;
  asm_::assemble(fullName, loaded.bytes, request.listing, request.object, request.objectKind,
                 request.cycles, request.macros, request.includes, outcome, hooks);
  if (outcome.failed == 0) return 0;

  std::string source;
  if (outcome.errorSource[1] == '!' && outcome.errorSource[0] == '\0') {
    source = shownName;
  } else {
    source.assign(outcome.errorSource.data(),
                  strnlen(outcome.errorSource.data(), outcome.errorSource.size()));
  }
  std::fprintf(stderr, "%s:%u: %s\n", source.c_str(), static_cast<unsigned>(outcome.errorLine),
               outcome.message.c_str());
  return 1;
}

}  // namespace vorn::shell
