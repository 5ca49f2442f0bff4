// The assemble command against batch mode on the same files: a generated
// program of 100,000 lines through INCLUDE files (ten of 10,000 lines),
// assembled from the workbench - F4's command over the headless screen,
// the ASSEMBLE window shown and presented through the real frame writer -
// and by `vorn --assemble` in this process, in turn, several times, so
// that a drift in the machine's speed hits both alike. Shown for two
// configurations (object file only; listing of every line with the cycle
// column, and object file): the median time of each, the median of the
// pairs' ratios (workbench / batch), and the frames the window presented
// per run.
//
//   assemble_command_bench [LINES] [RUNS]     defaults 100000 and 15

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "screen/measuring_backend.h"
#include "screen/screen.h"
#include "shell/batch_assemble.h"
#include "shell/workbench.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kChunkLines = 10000;

// Ten lines with one label: loads and stores in several address modes, a
// branch back, a call, data, and a comment line.
void writeBlock(std::ostream& out, long n) {
  char label[16];
  std::snprintf(label, sizeof label, "L%06ld", n);
  out << label << " LDAA #$12 ; the first value\r\n"
      << " STAA $40\r\n"
      << " LDX #$1000\r\n"
      << " LDAB 5,X\r\n"
      << " STAB $1234\r\n"
      << " BNE " << label << "\r\n"
      << " JSR SUBR\r\n"
      << " DB 1,2,3,4\r\n"
      << " INCB\r\n"
      << "; a comment line\r\n";
}

// MAIN.ASM including C0000.ASM, C0001.ASM, ... (the INCLUDE lines are not
// the text's last line, which ends the pass before it is carried out).
bool generate(const fs::path& dir, long lines) {
  std::ofstream main(dir / "MAIN.ASM", std::ios::binary);
  main << "* generated: " << lines << " lines\r\n ORG $C000\r\nSUBR RTS\r\n";
  long block = 0;
  for (long c = 0; c * kChunkLines < lines; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "C%04ld.ASM", c);
    main << " INCLUDE '" << name << "'\r\n";
    std::ofstream chunk(dir / name, std::ios::binary);
    const long here = std::min(kChunkLines, lines - c * kChunkLines);
    for (long l = 0; l < here; l += 10) writeBlock(chunk, block++);
    if (!chunk) return false;
  }
  main << " END\r\n";
  return static_cast<bool>(main);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double workbench = 0;
  double batch = 0;
  double ratio = 0;  // the median of the pairs' ratios
  double frames = 0;
};

Figures measure(const fs::path& dir, bool listing, int runs) {
  vorn::screen::MeasuringBackend backend;
  vorn::screen::Screen screen(backend);
  vorn::platform::SystemClock clock;
  vorn::shell::Workbench workbench(screen, clock, (dir / "MAIN.ASM").string());
  if (!workbench.start()) {
    std::fprintf(stderr, "the workbench did not start\n");
    std::exit(1);
  }
  auto& options = workbench.options().assembly;
  options.objectOn = true;
  options.objectKind = 's';
  options.listingOn = listing;
  options.cycleCounterOn = listing;
  options.includesView = listing;
  std::vector<std::string> batchArgs = {(dir / "MAIN.ASM").string(), "--object=s19"};
  if (listing) {
    batchArgs.push_back("--listing");
    batchArgs.push_back("--cycles");
    batchArgs.push_back("--includes");
  }

  std::vector<double> workbenchTimes, batchTimes, ratios;
  int frames = 0;
  for (int run = -1; run < runs; ++run) {  // run -1 warms both up
    auto start = Clock::now();
    if (vorn::shell::runBatchAssemble(batchArgs) != 0) {
      std::fprintf(stderr, "batch assembly failed\n");
      std::exit(1);
    }
    const double batch = std::chrono::duration<double>(Clock::now() - start).count();

    backend.type("x");  // the key after the success line
    const int framesBefore = backend.frames();
    start = Clock::now();
    workbench.assemble();
    const double bench = std::chrono::duration<double>(Clock::now() - start).count();
    if (!workbench.assemblyMessage().empty()) {
      std::fprintf(stderr, "workbench assembly failed: %s\n", workbench.assemblyMessage().c_str());
      std::exit(1);
    }
    if (run < 0) continue;
    frames += backend.frames() - framesBefore;
    batchTimes.push_back(batch);
    workbenchTimes.push_back(bench);
    ratios.push_back(bench / batch);
  }
  return {median(workbenchTimes), median(batchTimes), median(ratios),
          static_cast<double>(frames) / runs};
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  if (lines <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: assemble_command_bench [LINES] [RUNS]\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "vorn-f4-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path previous = fs::current_path();
  fs::current_path(dir);  // include files are found from here
  if (!generate(dir, lines)) {
    std::fprintf(stderr, "cannot write the sources in %s\n", dir.c_str());
    return 1;
  }
  std::printf("%ld lines through %ld include files, %d runs each, in turn\n", lines,
              (lines + kChunkLines - 1) / kChunkLines, runs);
  std::printf("%-26s %12s %12s %10s %14s\n", "configuration", "batch ms", "workbench ms",
              "ratio", "frames / run");
  for (const bool listing : {false, true}) {
    const Figures f = measure(dir, listing, runs);
    std::printf("%-26s %12.2f %12.2f %10.3f %14.1f\n",
                listing ? "listing (all lines), .s19" : "object file (.s19)", f.batch * 1e3,
                f.workbench * 1e3, f.ratio, f.frames);
  }
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
