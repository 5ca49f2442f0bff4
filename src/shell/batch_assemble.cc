#include "shell/batch_assemble.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "asm/assembler.h"
#include "editor/editor_session.h"
#include "editor/file_access.h"
#include "editor/text_file.h"
#include "platform/file_names.h"
#include "platform/text_helpers.h"
#include "shell/program_arguments.h"

namespace vorn::shell {
namespace {

constexpr char kEndMark = 0x1A;

int usageError(const std::string& error) {
  std::fprintf(stderr, "vorn: %s\n%s\n", platform::terminalSafe(error).c_str(), usageLine().c_str());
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
  enum : int { kListing = 256, kObject, kCycles, kMacros, kIncludes };
  static const option kOptions[] = {
      {"listing", no_argument, nullptr, kListing},   {"object", required_argument, nullptr, kObject},
      {"cycles", no_argument, nullptr, kCycles},     {"macros", no_argument, nullptr, kMacros},
      {"includes", no_argument, nullptr, kIncludes}, {nullptr, 0, nullptr, 0},
  };
  request = BatchRequest{};
  OptionScanner scan(args, "", kOptions, false);
  std::string value;
  for (int code; (code = scan.next(&value)) != -1;) {
    switch (code) {
      case kListing:
        request.listing = true;
        break;
      case kObject:
        if (request.object) {
          error = "--object given twice";
          return false;
        }
        if (value != "hex" && value != "s19") {
          error = "unknown object kind " + value + " (hex or s19)";
          return false;
        }
        request.object = true;
        request.objectKind = value == "hex" ? 'h' : 's';
        break;
      case kCycles:
        request.cycles = true;
        break;
      case kMacros:
        request.macros = true;
        break;
      case kIncludes:
        request.includes = true;
        break;
      default:
        error = scan.error();
        return false;
    }
  }
  const std::vector<std::string> files = scan.rest();
  if (files.empty()) {
    error = "--assemble needs a file";
    return false;
  }
  if (files.size() > 1) {
    error = "more than one file: " + files[0] + ", " + files[1];
    return false;
  }
  if (files[0].empty()) {
    error = "empty file name";
    return false;
  }
  request.fileName = files[0];
  // These choose what the listing shows; without one they would do nothing.
  if (!request.listing) {
    const struct {
      bool given;
      const char* text;
    } needsListing[] = {
        {request.cycles, "--cycles needs --listing: the cycle counts are a column of the listing"},
        {request.macros, "--macros needs --listing: it lists the lines of macro expansions"},
        {request.includes, "--includes needs --listing: it lists the lines of include files"},
    };
    for (const auto& n : needsListing)
      if (n.given) {
        error = n.text;
        return false;
      }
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
    std::fprintf(stderr, "vorn: %s: %s\n", platform::terminalSafe(shownName).c_str(),
                 readFailure(loaded).c_str());
    return 1;
  }
  if (loaded.result == editor::kTruncated) {
    // The workbench would assemble the first part only; a batch run must
    // not report that as a success.
    std::fprintf(stderr, "vorn: %s: too long for the editor text (at most %zu bytes)\n",
                 platform::terminalSafe(shownName).c_str(), editor::kStandardTextLimit);
    return 1;
  }
  loaded.bytes.push_back(kEndMark);

  asm_::AssemblyOutcome outcome;
  const asm_::AssemblyOptions options{.listingOn = request.listing,
                                      .objectOn = request.object,
                                      .objectKind = request.objectKind,
                                      .cycleCounterOn = request.cycles,
                                      .macrosView = request.macros,
                                      .includesView = request.includes};
  asm_::assemble(fullName, loaded.bytes, options, outcome);
  if (outcome.failed == 0) return 0;

  std::string source;
  if (outcome.errorSource[1] == '!' && outcome.errorSource[0] == '\0') {
    source = shownName;
  } else {
    source.assign(outcome.errorSource.data(),
                  strnlen(outcome.errorSource.data(), outcome.errorSource.size()));
  }
  // The name comes from an INCLUDE line of the source: written as it is,
  // a name with control characters in it would command the terminal.
  std::fprintf(stderr, "%s:%u: %s\n", platform::terminalSafe(source).c_str(),
               static_cast<unsigned>(outcome.errorLine), platform::terminalSafe(outcome.message).c_str());
  return 1;
}

}  // namespace vorn::shell
