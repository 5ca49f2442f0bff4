// Assembler throughput and memory: generated sources of 10k, 100k and 1M
// lines (nested INCLUDE files, since the editor text is limited), each
// assembled in two configurations - object file only, and listing + cycle
// column + object file (with the include files' lines listed, as GNU as
// lists them) - in a child process of its own, so that the peak
// resident size (getrusage ru_maxrss) belongs to that run alone.
// Two programs: "block", ten lines repeated with new labels, and "varied",
// the mix of varied_program.h.
//
//   asm_bench                      the table for 10k, 100k and 1M lines
//   asm_bench generate DIR LINES [varied]
//                                  write the sources: MAIN.ASM and its
//                                  include files for VORN, main.s and its
//                                  .include files for GNU as (same program)
//   asm_bench run DIR [listing]    assemble DIR/MAIN.ASM once and print
//                                  "seconds peak_kb"
//   asm_bench time COMMAND...      run COMMAND (its output thrown away) and
//                                  print its wall time and peak resident
//                                  size as "seconds peak_kb"
//   asm_bench compare VORN.s19 GNU.s19
//                                  the data bytes of both S-record files,
//                                  in file order, must be the same, at
//                                  addresses $C000 apart (modulo 64 KiB);
//                                  exit 0 when they are, else the first
//                                  difference on stderr
//
// bench/asm_vs_gnu.sh runs the same sources through m68hc11-as side by side.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "varied_program.h"

namespace {

constexpr long kChunkLines = 10000;  // lines per include file
constexpr int kBlockLines = 10;

// One block of ten lines in both syntaxes, label number n. The mix: a
// labelled immediate load with a comment, direct and extended stores, a
// 16-bit immediate, indexed, a backward branch, a subroutine call, data,
// an inherent instruction and a comment line.
void writeBlock(std::ostream& vorn, std::ostream& gnu, long n) {
  char label[24];
  std::snprintf(label, sizeof label, "B%07ld", n);
  vorn << label << " LDAA #$12 ; load the first value\r\n"
       << " STAA $40\r\n"
       << " LDX #$1000\r\n"
       << " LDAB 5,X\r\n"
       << " STAB $1234\r\n"
       << " BNE " << label << "\r\n"
       << " JSR SUBR\r\n"
       << " DB 1,2,3,4\r\n"
       << " INCB\r\n"
       << "; a comment line\r\n";
  gnu << label << ": ldaa #0x12 ; load the first value\n"
      << " staa *0x40\n"
      << " ldx #0x1000\n"
      << " ldab 5,x\n"
      << " stab 0x1234\n"
      << " bne " << label << "\n"
      << " jsr SUBR\n"
      << " .byte 1,2,3,4\n"
      << " incb\n"
      << "; a comment line\n";
}

bool generate(const std::string& dir, long lines) {
  const long chunks = (lines + kChunkLines - 1) / kChunkLines;
  std::ofstream vornMain(dir + "/MAIN.ASM", std::ios::binary);
  std::ofstream gnuMain(dir + "/main.s", std::ios::binary);
  std::ofstream vornGroup(dir + "/GROUP.ASM", std::ios::binary);
  std::ofstream gnuGroup(dir + "/group.s", std::ios::binary);
  vornMain << "* generated: " << lines << " lines\r\n ORG $C000\r\nSUBR RTS\r\n"
           << " INCLUDE 'GROUP.ASM'\r\n END\r\n";
  // SUBR is an absolute symbol for GNU as, at the address VORN gives it, so
  // that the JSR needs no link step and both objects hold the same bytes.
  gnuMain << "; generated: " << lines << " lines\n.equ SUBR, 0xc000\n rts\n.include \"group.s\"\n";
  long block = 0;
  for (long c = 0; c < chunks; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "C%04ld.ASM", c);
    vornGroup << " INCLUDE '" << name << "'\r\n";
    std::ofstream vorn(dir + "/" + name, std::ios::binary);
    std::snprintf(name, sizeof name, "c%04ld.s", c);
    gnuGroup << ".include \"" << name << "\"\n";
    std::ofstream gnu(dir + "/" + name, std::ios::binary);
    const long here = std::min(kChunkLines, lines - c * kChunkLines);
    for (long l = 0; l < here; l += kBlockLines) writeBlock(vorn, gnu, block++);
    if (!vorn || !gnu) return false;
  }
  return vornMain && gnuMain && vornGroup && gnuGroup;
}

// Assembles DIR/MAIN.ASM once; returns 0 on success.
int runOnce(const std::string& dir, bool listing, double& seconds, long& peakKb) {
  std::ifstream in(dir + "/MAIN.ASM", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  text += '\x1A';
  if (chdir(dir.c_str()) != 0) return 1;  // include files are found from here
  vorn::asm_::AssemblyOutcome outcome;
  // A fixed date and time: listings of two builds can be compared byte for byte.
  const vorn::platform::FixedClock clock(vorn::platform::DateTime{2026, 1, 2, 3, 4, 0});
  vorn::asm_::AssemblyHooks hooks;
  hooks.clock = &clock;
  const auto start = std::chrono::steady_clock::now();
  const vorn::asm_::AssemblyOptions options{.listingOn = listing, .objectOn = true,
                                             .objectKind = 's', .cycleCounterOn = listing,
                                             .includesView = listing};
  vorn::asm_::assemble(dir + "/MAIN.ASM", text, options, outcome, hooks);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  peakKb = usage.ru_maxrss;
  if (outcome.failed != 0) {
    std::fprintf(stderr, "assembly failed: line %u: %s\n", outcome.errorLine,
                 outcome.message.c_str());
    return 1;
  }
  return 0;
}

// The same in a child process, so that its peak size is its own.
bool runInChild(const std::string& dir, bool listing, double& seconds, long& peakKb) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    double childSeconds = 0;
    long childPeak = 0;
    const int status = runOnce(dir, listing, childSeconds, childPeak);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%.6f %ld\n", childSeconds, childPeak);
    if (write(fds[1], line, static_cast<std::size_t>(n)) != n) _exit(1);
    _exit(status);
  }
  close(fds[1]);
  char line[64] = {};
  const ssize_t n = read(fds[0], line, sizeof line - 1);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(line, "%lf %ld", &seconds, &peakKb) == 2;
}

// Runs argv as a child with stdout and stderr on /dev/null; its wall time
// and peak size come from the clock around it and from wait4.
int timeCommand(char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    return 1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The data records of an S-record file in file order: (address, byte).
bool readRecords(const std::string& path, std::vector<std::pair<std::uint32_t, std::uint8_t>>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  auto hex = [](const std::string& s, std::size_t at, std::size_t digits) {
    return static_cast<std::uint32_t>(std::stoul(s.substr(at, digits), nullptr, 16));
  };
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 4 || line[0] != 'S') continue;
    const int type = line[1] - '0';
    if (type < 1 || type > 3) continue;  // header, count and end records
    const std::size_t addressDigits = 2 * static_cast<std::size_t>(type + 1);
    const std::uint32_t count = hex(line, 2, 2);
    std::uint32_t address = hex(line, 4, addressDigits);
    const std::size_t data = 4 + addressDigits;
    const std::uint32_t bytes = count - static_cast<std::uint32_t>(type + 1) - 1;
    if (line.size() < data + 2 * bytes + 2) return false;
    for (std::uint32_t i = 0; i < bytes; ++i) {
      out.emplace_back(address++, static_cast<std::uint8_t>(hex(line, data + 2 * i, 2)));
    }
  }
  return true;
}

int compare(const std::string& vornPath, const std::string& gnuPath) {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> vorn;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> gnu;
  if (!readRecords(vornPath, vorn) || !readRecords(gnuPath, gnu)) {
    std::fprintf(stderr, "cannot read %s or %s\n", vornPath.c_str(), gnuPath.c_str());
    return 1;
  }
  const std::size_t n = std::min(vorn.size(), gnu.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t expected = (gnu[i].first + vorn::bench::VariedProgram::kOrigin) & 0xFFFF;
    if (vorn[i].first != expected || vorn[i].second != gnu[i].second) {
      std::fprintf(stderr, "byte %zu: VORN %02X at %04X, GNU %02X at %06X\n", i, vorn[i].second,
                   vorn[i].first, gnu[i].second, gnu[i].first);
      return 1;
    }
  }
  if (vorn.size() != gnu.size()) {
    std::fprintf(stderr, "VORN has %zu bytes, GNU %zu\n", vorn.size(), gnu.size());
    return 1;
  }
  std::printf("%zu bytes the same\n", n);
  return 0;
}

bool generateProgram(const std::string& dir, long lines, bool varied) {
  if (!varied) return generate(dir, lines);
  vorn::bench::VariedProgram program;
  return program.generate(dir, lines);
}

int table() {
  char pattern[] = "/tmp/vorn_bench_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 1;
  const std::string root = made;
  std::printf("%-7s %10s  %-22s %10s %14s %12s\n", "program", "lines", "configuration",
              "seconds", "lines/s", "peak KiB");
  int result = 0;
  for (const bool varied : {false, true})
  for (const long lines : {10000L, 100000L, 1000000L}) {
    const std::string dir = root + "/" + (varied ? "varied" : "block") + std::to_string(lines);
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0 ||
        !generateProgram(dir, lines, varied)) {
      std::fprintf(stderr, "cannot generate %s\n", dir.c_str());
      return 1;
    }
    for (const bool listing : {false, true}) {
      double seconds = 0;
      long peak = 0;
      if (!runInChild(dir, listing, seconds, peak)) {
        std::fprintf(stderr, "run failed for %ld lines\n", lines);
        result = 1;
        continue;
      }
      std::printf("%-7s %10ld  %-22s %10.3f %14.0f %12ld\n", varied ? "varied" : "block", lines,
                  listing ? "listing+cycles+object" : "object only", seconds, lines / seconds,
                  peak);
      std::fflush(stdout);
    }
  }
  std::system(("rm -rf '" + root + "'").c_str());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return table();
  if ((args.size() == 3 || args.size() == 4) && args[0] == "generate") {
    const bool varied = args.size() == 4 && args[3] == "varied";
    return generateProgram(args[1], std::atol(args[2].c_str()), varied) ? 0 : 1;
  }
  if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
  if (args.size() >= 2 && args[0] == "time") return timeCommand(argv + 2);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "run") {
    const bool listing = args.size() == 3 && args[2] == "listing";
    double seconds = 0;
    long peak = 0;
    const int status = runOnce(args[1], listing, seconds, peak);
    std::printf("%.6f %ld\n", seconds, peak);
    return status;
  }
  std::fprintf(stderr,
               "usage: asm_bench | asm_bench generate DIR LINES [varied] | asm_bench run DIR [listing]\n"
               "       asm_bench time COMMAND... | asm_bench compare VORN.s19 GNU.s19\n");
  return 2;
}
