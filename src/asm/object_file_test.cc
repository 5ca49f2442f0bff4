#include "asm/object_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "asm/tool_runner.h"
#include "platform/child_process_guard.h"

namespace vorn::asm_ {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The file's lines, each of which must end in CR LF.
std::vector<std::string> recordLines(const std::string& path) {
  bool allEnded = false;
  std::vector<std::string> lines = tools::crLfLines(tools::readWholeFile(path), &allEnded);
  EXPECT_TRUE(allEnded) << "line without CR LF";
  return lines;
}

tools::CommandResult run(const std::string& command) { return tools::runCommand(command); }

// What `od -An -v -tx1` prints for the bytes 0, 1, ... count - 1 (count
// at most 256).
std::string countingBytesDump(int count) {
  std::string dump;
  for (int b = 0; b < count; ++b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned>(b & 0xFF));
    dump += hex;
    if (b % 16 == 15) dump += "\n";
  }
  return dump + "\n";
}

class ObjectWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_object_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  // Writes runs of bytes (address, bytes) the way pass 2 hands them over;
  // with `endEarly` the file is ended (twice) before it is closed.
  std::string write(const char* name, ObjectFormat format,
                    const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& lines,
                    bool endEarly = false) {
    const std::string file = path(name);
    ObjectWriter writer;
    std::string error;
    EXPECT_TRUE(writer.createObjectFile(file, format, &error)) << error;
    for (const auto& [address, bytes] : lines) {
      writer.emitLineObject(bytes.data(), static_cast<std::uint16_t>(bytes.size()), address);
    }
    if (endEarly) {
      writer.endObjectFile();
      writer.endObjectFile();
    }
    EXPECT_TRUE(writer.closeObjectFile(&error)) << error;
    return file;
  }

  std::string dir_;
};

// The expected records were worked out by hand from the format (count,
// address, type, data, checksum); srec_info then checks them once more.
TEST_F(ObjectWriterTest, IntelHexBreaksRecordsAtEveryAddressJump) {
  // ORG $C000, 3 bytes of code; ORG $D000, 2 bytes.
  const std::string file = write("jump.hex", ObjectFormat::kIntelHex,
                                 {{0xC000, {0x86, 0x01}}, {0xC002, {0x39}}, {0xD000, {0x01, 0x02}}});
  EXPECT_THAT(recordLines(file),
              ElementsAre(":03C000008601397D", ":02D0000001022B", ":00000001FF"));
  const tools::CommandResult info = run("srec_info '" + file + "' -intel");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_THAT(info.output, HasSubstr("C000 - C002"));
  EXPECT_THAT(info.output, HasSubstr("D000 - D001"));
}

TEST_F(ObjectWriterTest, SRecordsHaveHeaderDataAndTermination) {
  const std::string file = write("jump.s19", ObjectFormat::kSRecord,
                                 {{0xC000, {0x86, 0x01, 0x39}}, {0xD000, {0x01, 0x02}}});
  EXPECT_THAT(recordLines(file), ElementsAre("S00B00006A756D702E7331392D",  // "jump.s19"
                                             "S106C00086013979", "S105D000010227", "S9030000FC"));
  const tools::CommandResult info = run("srec_info '" + file + "' -motorola");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_THAT(info.output, HasSubstr("jump.s19"));
  EXPECT_THAT(info.output, HasSubstr("C000 - C002"));
  EXPECT_THAT(info.output, HasSubstr("D000 - D001"));
}

TEST_F(ObjectWriterTest, RecordsHoldSixteenBytes) {
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lines;
  for (std::uint8_t b = 0; b < 40; b += 4) {
    lines.push_back({static_cast<std::uint16_t>(0x0100 + b),
                     {b, std::uint8_t(b + 1), std::uint8_t(b + 2), std::uint8_t(b + 3)}});
  }
  const std::string file = write("long.hex", ObjectFormat::kIntelHex, lines);
  EXPECT_THAT(recordLines(file),
              ElementsAre(":10010000000102030405060708090A0B0C0D0E0F77",
                          ":10011000101112131415161718191A1B1C1D1E1F67",
                          ":080120002021222324252627BB", ":00000001FF"));
  // The independent reader gives back the 40 bytes at $0100.
  const tools::CommandResult dump = run("srec_cat '" + file +
                                 "' -intel -offset -0x100 -o - -binary | od -An -v -tx1");
  EXPECT_EQ(dump.output, countingBytesDump(40));
}

// Records of every length from 1 to 16 bytes, with bytes whose digits lie
// on both sides of 9/A, in both formats: the independent reader checks every
// checksum and gives back every byte at its address.
TEST_F(ObjectWriterTest, RecordsOfEveryLengthReadBackWithTheirChecksums) {
  const std::uint8_t values[] = {0x00, 0x09, 0x0A, 0x90, 0x9A, 0xA9, 0xAF, 0xFA, 0xFF, 0x5C, 0x3E};
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lines;
  std::string expected;
  int v = 0;
  for (int length = 1; length <= 16; ++length) {
    // Each run at an address of its own, so that it is one record.
    const auto address = static_cast<std::uint16_t>(0x1000 * (length - 1) + 3 * length);
    std::vector<std::uint8_t> bytes;
    char at[16];
    std::snprintf(at, sizeof at, "@%08X", address);
    expected += at;
    for (int i = 0; i < length; ++i) {
      bytes.push_back(values[v++ % sizeof values]);
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", bytes.back());
      expected += hex;
    }
    expected += "\n";
    lines.push_back({address, bytes});
  }
  for (const auto& [name, format, option] :
       {std::tuple{"all.hex", ObjectFormat::kIntelHex, "-intel"},
        std::tuple{"all.s19", ObjectFormat::kSRecord, "-motorola"}}) {
    const std::string file = write(name, format, lines);
    EXPECT_EQ(recordLines(file).size(), format == ObjectFormat::kIntelHex ? 17u : 18u);
    const tools::CommandResult dump =
        run("srec_cat '" + file + "' " + option + " -o - -vmem 8 | grep -v '^/'");
    EXPECT_EQ(dump.output, expected) << name;
  }
}

// Lines of 1 to 16 bytes one after the other: the records hold 16 bytes
// each whatever the lines' lengths, the last one the rest.
TEST_F(ObjectWriterTest, LinesRunOnAcrossFullRecords) {
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lines;
  std::uint16_t address = 0x2000;
  std::uint8_t value = 0;
  for (int length = 1; length <= 16; ++length) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < length; ++i) bytes.push_back(value++);
    lines.push_back({address, bytes});
    address = static_cast<std::uint16_t>(address + length);
  }
  const std::string file = write("run.s19", ObjectFormat::kSRecord, lines);
  const std::vector<std::string> records = recordLines(file);
  ASSERT_EQ(records.size(), 2u + 9u);  // S0, 136 bytes in 9 records, S9
  for (int r = 1; r <= 8; ++r) {
    char head[16];
    std::snprintf(head, sizeof head, "S113%04X", 0x2000 + 16 * (r - 1));
    EXPECT_EQ(records[r].substr(0, 8), head);
  }
  EXPECT_EQ(records[9].substr(0, 8), "S10B2080");  // 8 bytes at $2080
  const tools::CommandResult dump = run("srec_cat '" + file +
                                        "' -motorola -offset -0x2000 -o - -binary | od -An -v -tx1");
  EXPECT_EQ(dump.output, countingBytesDump(136));
}

// A file ended before it is closed (its records and end record written,
// the write-back started) is the file closed at once: every collected
// byte in it, the end record once.
TEST_F(ObjectWriterTest, EndingTheFileFirstChangesNothingInIt) {
  const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lines = {
      {0xC000, {0x86, 0x01, 0x39}}, {0xC003, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {0xD000, {0x01, 0x02}}};
  for (const auto& [early, late, format] :
       {std::tuple{"early.hex", "late.hex", ObjectFormat::kIntelHex},
        std::tuple{"early.s19", "late.s19", ObjectFormat::kSRecord}}) {
    const std::vector<std::string> ended = recordLines(write(early, format, lines, true));
    const std::vector<std::string> closed = recordLines(write(late, format, lines));
    EXPECT_EQ(ended.size(), format == ObjectFormat::kIntelHex ? 4u : 5u) << early;
    // The S0 records differ by the file's name.
    EXPECT_EQ(std::vector(ended.end() - 4, ended.end()), std::vector(closed.end() - 4, closed.end()))
        << early;
  }
}

TEST_F(ObjectWriterTest, ReservedSpaceStartsANewRecord) {
  // Two code bytes, DS 4 (flush, advance), two more code bytes.
  const std::string file = path("ds.hex");
  ObjectWriter writer;
  std::string error;
  ASSERT_TRUE(writer.createObjectFile(file, ObjectFormat::kIntelHex, &error));
  const std::uint8_t code[] = {0x01, 0x02};
  writer.emitLineObject(code, 2, 0x0000);
  EXPECT_EQ(writer.pendingObjectBytes(), 2);
  writer.flushObjectRecord();
  EXPECT_EQ(writer.pendingObjectBytes(), 0);
  writer.setObjectAddress(writer.objectAddress() + 4);
  writer.emitLineObject(code, 2, 0x0006);
  EXPECT_EQ(writer.objectAddress(), 0x0008);
  ASSERT_TRUE(writer.closeObjectFile(&error));
  EXPECT_THAT(recordLines(file),
              ElementsAre(":020000000102FB", ":020006000102F5", ":00000001FF"));
}

TEST_F(ObjectWriterTest, MovingTheAddressWithoutAFlushStillBreaksTheRecord) {
  const std::string file = path("move.hex");
  ObjectWriter writer;
  std::string error;
  ASSERT_TRUE(writer.createObjectFile(file, ObjectFormat::kIntelHex, &error));
  const std::uint8_t code[] = {0x01, 0x02};
  writer.emitLineObject(code, 2, 0x0000);
  writer.setObjectAddress(0x0010);  // no flushObjectRecord first
  writer.emitLineObject(code, 2, 0x0010);
  writer.setObjectAddress(0x0012);  // where the record goes on anyway
  writer.emitLineObject(code, 2, 0x0012);
  ASSERT_TRUE(writer.closeObjectFile(&error));
  EXPECT_THAT(recordLines(file),
              ElementsAre(":020000000102FB", ":0400100001020102E6", ":00000001FF"));
}

TEST_F(ObjectWriterTest, CodeRunningPastTheTopOfMemoryIsSplitThere) {
  const std::string file =
      write("wrap.hex", ObjectFormat::kIntelHex, {{0xFFFE, {0x01, 0x02, 0x03, 0x04}}});
  EXPECT_THAT(recordLines(file),
              ElementsAre(":02FFFE000102FE", ":020000000304F7", ":00000001FF"));
}

TEST_F(ObjectWriterTest, WithoutCodeOnlyTheEndRecords) {
  EXPECT_THAT(recordLines(write("empty.hex", ObjectFormat::kIntelHex, {})),
              ElementsAre(":00000001FF"));
  EXPECT_THAT(recordLines(write("E.S19", ObjectFormat::kSRecord, {{0x1234, {}}})),
              ElementsAre("S0080000452E533139C7", "S9030000FC"));
}

TEST_F(ObjectWriterTest, FileErrorsAreReported) {
  ObjectWriter writer;
  std::string error;
  EXPECT_FALSE(writer.createObjectFile(dir_ + "/missing/x.hex", ObjectFormat::kIntelHex, &error));
  EXPECT_THAT(error, HasSubstr("missing/x.hex"));
  writer.emitLineObject(reinterpret_cast<const std::uint8_t*>("a"), 1, 0);  // not open: nothing
  EXPECT_TRUE(writer.closeObjectFile(&error));

  // Only a regular file is replaced: a device is refused, never opened.
  EXPECT_FALSE(writer.createObjectFile("/dev/full", ObjectFormat::kSRecord, &error));
  EXPECT_THAT(error, HasSubstr("/dev/full: is a device"));

  // A write that fails (a real file size limit) is reported, and the file
  // of the name is left as it was.
  const std::string file = path("limited.s19");
  std::ofstream(file, std::ios::binary) << "previous";
  const int result = platform::testing::runInChild(
      [&] {
        ObjectWriter limited;
        std::string why;
        if (!limited.createObjectFile(file, ObjectFormat::kSRecord, &why)) return 1;
        std::vector<std::uint8_t> code(4096, 0x01);
        limited.emitLineObject(code.data(), 4096, 0);
        if (limited.closeObjectFile(&why)) return 2;
        return why.find("Cannot write object file") != std::string::npos ? 0 : 3;
      },
      {30, 1000});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tools::readWholeFile(file), "previous");
}

}  // namespace
}  // namespace vorn::asm_
