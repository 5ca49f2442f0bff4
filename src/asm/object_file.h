#pragma once
// The object file writer: the code bytes of pass 2 as Intel HEX (.hex) or
// Motorola S-records (.s19), 16 data bytes per record, CR LF line ends.
//
// Bytes arrive line by line in assembly order. They are collected into a
// record that starts at a known address; a record is written out when it
// holds 16 bytes, when the next bytes do not follow on at the next address
// (ORG, DS/RMB or any other jump), when the address would wrap past $FFFF,
// and by flushObjectRecord. So no record ever spans an address jump.
//
// Intel HEX (a data record, then the end-of-file record):
//   :03C000008601397D        03 bytes at C000, type 00, 86 01 39, checksum 7D
//   :00000001FF              end of file, address 0
// The checksum is the two's complement of the sum of every byte before it.
//
// Motorola S-records (header, data, termination):
//   S00B00006A756D702E7331392D   S0: count 0B, address 0000, "jump.s19"
//   S106C00086013979             S1: count 06 (2 address + 3 data + 1 sum)
//   S9030000FC                   S9: start address 0
// The checksum is the ones' complement of the low byte of the sum of the
// count, address and data bytes.
//
// The file is written safely (platform/safe_save.h): to a temporary file
// beside its name, which takes the place of an existing object file only
// when keepObjectFile() is called after a complete run. Until then, and
// after a run that failed, a previous object file stays as it was. Write
// errors are remembered and reported by finishObjectFile.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/safe_save.h"

namespace vorn::asm_ {

enum class ObjectFormat : std::uint8_t { kIntelHex, kSRecord };

// The format an objectKind selects: 'h' Intel HEX, anything else S-records.
inline ObjectFormat objectFormatFor(char objectKind) {
  return objectKind == 'h' ? ObjectFormat::kIntelHex : ObjectFormat::kSRecord;
}

class ObjectWriter {
 public:
  static constexpr int kRecordBytes = 16;

  ObjectWriter() = default;
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter();  // drops a file that was not kept

  // Starts the file that is to be `path` (links followed; a name held by a
  // directory, FIFO or device is refused). An S-record file starts with an
  // S0 record holding the file-name part of `path` (at most 64
  // characters). objectAddress and pendingObjectBytes start at 0. Returns
  // false with `error` set when the file cannot be created.
  bool createObjectFile(const std::string& path, ObjectFormat format, std::string* error);

  bool isOpen() const { return file_.isOpen(); }

  // Appends one line's code bytes, placed at `address`, and advances
  // objectAddress past them. When `address` is not objectAddress the
  // collected record is written first and a new one starts at `address`.
  // Does nothing when the file is not open or `length` is 0.
  void emitLineObject(const std::uint8_t* bytes, std::uint16_t length, std::uint16_t address);

  // Writes the collected bytes as one data record (if any).
  void flushObjectRecord();

  // ORG and DS/RMB: the next byte belongs at `address`. A collected record
  // that the new address does not continue is written first.
  void setObjectAddress(std::uint16_t address);
  std::uint16_t objectAddress() const { return objectAddress_; }
  std::uint16_t pendingObjectBytes() const { return pending_; }

  // Writes the collected bytes and the end record (:00000001FF or
  // S9030000FC) and completes the file beside its name (synced, closed),
  // without putting it in place yet. Returns false with `error` set when
  // anything could not be written. Safe to call when nothing is open.
  bool finishObjectFile(std::string* error);
  // For a run that has other work to do before finishObjectFile: writes
  // the collected bytes and the end record now and has the system start
  // writing the file out, so that the sync finds it done. Nothing may be
  // added after it. Safe to call when nothing is open.
  void endObjectFile();
  // After finishObjectFile: the file takes its name, replacing a previous
  // object file. False with `error` set when that fails. Safe to call when
  // nothing was finished.
  bool keepObjectFile(std::string* error);
  // Drops the file: an existing object file of the name stays as it was.
  void discardObjectFile();
  // finishObjectFile, then keepObjectFile.
  bool closeObjectFile(std::string* error);

 private:
  void writeDataRecord();
  // The collected bytes and the end record, once.
  void writeEnd();
  void writeText(const char* text, std::size_t length);
  void flushBuffer();

  static constexpr std::size_t kBufferSize = 1 << 15;

  platform::ReplacementFile file_;
  bool finished_ = false;           // finishObjectFile completed the file
  bool ended_ = false;              // the end record is written (writeEnd)
  std::unique_ptr<char[]> buffer_;  // records collected for one write
  std::size_t buffered_ = 0;
  std::string path_;
  ObjectFormat format_ = ObjectFormat::kIntelHex;
  std::uint16_t objectAddress_ = 0;
  std::uint16_t recordAddress_ = 0;
  std::uint16_t pending_ = 0;
  // The collected bytes, and room for a line's bytes past a full record.
  std::uint8_t record_[2 * kRecordBytes] = {};
  bool writeFailed_ = false;
};

}  // namespace vorn::asm_
