#include "asm/object_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm/hex_pairs.h"
#include "platform/file_names.h"

namespace vorn::asm_ {
namespace {

constexpr std::size_t kHeaderNameLimit = 64;

// The longest record line: a mark, count, address, type, data, checksum.
constexpr std::size_t kLongestRecordText = 2 + 2 * (1 + 2 + 1 + 255 + 1) + 2;

// Builds one record line at `text`: hex pairs and the running byte sum for
// the checksum.
struct RecordText {
  char* text;
  std::size_t length = 0;
  unsigned sum = 0;

  void mark(const char* prefix) {
    while (*prefix != '\0') text[length++] = *prefix++;
  }
  void byte(std::uint8_t value) {
    std::memcpy(text + length, kHexPairs.pair[value], 2);
    length += 2;
    sum += value;
  }
  void word(std::uint16_t value) {
    byte(static_cast<std::uint8_t>(value >> 8));
    byte(static_cast<std::uint8_t>(value));
  }
  void end() {
    text[length++] = '\r';
    text[length++] = '\n';
  }
};

// The data bytes of a record: their hex pairs and their sum.
void dataBytes(RecordText& r, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) r.byte(data[i]);
}

// The same for a record's collected bytes, at most 16 in a buffer of 32:
// all sixteen are turned into hex at once (the text has room for them),
// and only the first `count` count.
void collectedBytes(RecordText& r, const std::uint8_t (&data)[32], std::size_t count) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
  const __m128i low = _mm_and_si128(v, low4);
  // A nibble n becomes '0' + n, or 'A' + n - 10 from 10 on.
  auto digits = [](__m128i n) {
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letter);
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r.text + r.length), digits(_mm_unpacklo_epi8(high, low)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r.text + r.length + 16),
                   digits(_mm_unpackhi_epi8(high, low)));
  r.length += 2 * count;
  // The sum of the counted bytes: the others masked off, then summed in two
  // halves of eight.
  alignas(16) static constexpr std::uint8_t kIndex[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                           8, 9, 10, 11, 12, 13, 14, 15};
  const __m128i counted = _mm_cmplt_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(kIndex)),
                                         _mm_set1_epi8(static_cast<char>(count)));
  const __m128i sums = _mm_sad_epu8(_mm_and_si128(v, counted), _mm_setzero_si128());
  r.sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#else
  dataBytes(r, data, count);
#endif
}

// :LL AAAA TT DD... CC   with CC = two's complement of the sum of the rest.
template <typename Data>
std::size_t intelRecord(char* text, std::uint8_t type, std::uint16_t address, const Data& data,
                        std::size_t count) {
  RecordText r{text};
  r.mark(":");
  r.byte(static_cast<std::uint8_t>(count));
  r.word(address);
  r.byte(type);
  if constexpr (std::is_same_v<Data, std::uint8_t[32]>) {
    collectedBytes(r, data, count);
  } else {
    dataBytes(r, data, count);
  }
  r.byte(static_cast<std::uint8_t>(-r.sum));
  r.end();
  return r.length;
}

// Sn LL AAAA DD... CC   with LL counting address, data and checksum bytes,
// and CC = ones' complement of the low byte of the sum of LL, AAAA, DD.
template <typename Data>
std::size_t sRecord(char* text, const char* type, std::uint16_t address, const Data& data,
                    std::size_t count) {
  RecordText r{text};
  r.mark(type);
  r.byte(static_cast<std::uint8_t>(count + 3));
  r.word(address);
  if constexpr (std::is_same_v<Data, std::uint8_t[32]>) {
    collectedBytes(r, data, count);
  } else {
    dataBytes(r, data, count);
  }
  r.byte(static_cast<std::uint8_t>(~r.sum));
  r.end();
  return r.length;
}

constexpr const std::uint8_t* kNoData = nullptr;

}  // namespace

ObjectWriter::~ObjectWriter() = default;  // the file drops what was not kept

bool ObjectWriter::createObjectFile(const std::string& path, ObjectFormat format,
                                    std::string* error) {
  file_.discard();
  finished_ = false;
  platform::SaveFailure failure;
  if (!file_.open(path, &failure)) {
    if (error != nullptr) {
      *error = "Cannot create object file " + path;
      if (failure.step == platform::SaveStep::kNotRegular)
        *error += ": " + std::string(platform::describeRefusal(failure.kind));
      *error += ".";
    }
    return false;
  }
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kBufferSize);
  buffered_ = 0;
  path_ = path;
  format_ = format;
  ended_ = false;
  objectAddress_ = 0;
  recordAddress_ = 0;
  pending_ = 0;
  writeFailed_ = false;
  if (format_ == ObjectFormat::kSRecord) {
    const std::string_view name = platform::fileNamePart(path).substr(0, kHeaderNameLimit);
    char header[kLongestRecordText];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    writeText(header, sRecord(header, "S0", 0, bytes, name.size()));
  }
  return true;
}

void ObjectWriter::flushBuffer() {
  if (buffered_ > 0 && !file_.write(buffer_.get(), buffered_)) writeFailed_ = true;
  buffered_ = 0;
}

// One record line; records are far shorter than the buffer.
void ObjectWriter::writeText(const char* text, std::size_t length) {
  if (buffered_ + length > kBufferSize) flushBuffer();
  std::memcpy(buffer_.get() + buffered_, text, length);
  buffered_ += length;
}

void ObjectWriter::writeDataRecord() {
  // Built where it goes in the buffer.
  if (buffered_ + kLongestRecordText > kBufferSize) flushBuffer();
  char* const text = buffer_.get() + buffered_;
  buffered_ += format_ == ObjectFormat::kIntelHex
                   ? intelRecord(text, 0x00, recordAddress_, record_, pending_)
                   : sRecord(text, "S1", recordAddress_, record_, pending_);
  pending_ = 0;
}

void ObjectWriter::flushObjectRecord() {
  if (file_.isOpen() && pending_ > 0) writeDataRecord();
}

void ObjectWriter::setObjectAddress(std::uint16_t address) {
  if (address != objectAddress_) flushObjectRecord();
  objectAddress_ = address;
}

void ObjectWriter::emitLineObject(const std::uint8_t* bytes, std::uint16_t length,
                                  std::uint16_t address) {
  if (!file_.isOpen() || length == 0) return;
  if (address != objectAddress_) {
    flushObjectRecord();
    objectAddress_ = address;
  }
  if (length <= kRecordBytes && objectAddress_ + length < 0x10000u) {
    // The common case: a few bytes that do not reach the top of memory.
    // They go after the collected ones, in a few overlapping moves (no
    // loop whose end depends on the length); when they fill the record,
    // it is written and what is past it starts the next one.
    if (pending_ == 0) recordAddress_ = objectAddress_;
    std::uint8_t* const to = record_ + pending_;
    if (length >= 8) {
      std::memcpy(to, bytes, 8);
      std::memcpy(to + length - 8, bytes + length - 8, 8);
    } else if (length >= 4) {
      std::memcpy(to, bytes, 4);
      std::memcpy(to + length - 4, bytes + length - 4, 4);
    } else {
      to[0] = bytes[0];
      to[length / 2] = bytes[length / 2];
      to[length - 1] = bytes[length - 1];
    }
    pending_ = static_cast<std::uint16_t>(pending_ + length);
    objectAddress_ = static_cast<std::uint16_t>(objectAddress_ + length);
    if (pending_ >= kRecordBytes) {
      const std::uint16_t past = static_cast<std::uint16_t>(pending_ - kRecordBytes);
      pending_ = kRecordBytes;
      writeDataRecord();
      std::memcpy(record_, record_ + kRecordBytes, kRecordBytes);
      pending_ = past;
      recordAddress_ = static_cast<std::uint16_t>(objectAddress_ - past);
    }
    return;
  }
  while (length > 0) {
    if (pending_ == 0) recordAddress_ = objectAddress_;
    // As much as fits in the record without running past $FFFF.
    const std::size_t toTop = 0x10000u - objectAddress_;
    const std::size_t n =
        std::min<std::size_t>({length, std::size_t{kRecordBytes} - pending_, toTop});
    std::memcpy(record_ + pending_, bytes, n);
    pending_ = static_cast<std::uint16_t>(pending_ + n);
    bytes += n;
    length = static_cast<std::uint16_t>(length - n);
    objectAddress_ = static_cast<std::uint16_t>(objectAddress_ + n);  // wraps like the counter
    // A full record, or one that reached the top of memory: the next byte
    // (at $0000) must not be read as following on.
    if (pending_ == kRecordBytes || objectAddress_ == 0) writeDataRecord();
  }
}

void ObjectWriter::writeEnd() {
  if (ended_) return;
  ended_ = true;
  flushObjectRecord();
  char end[kLongestRecordText];
  writeText(end, format_ == ObjectFormat::kIntelHex ? intelRecord(end, 0x01, 0, kNoData, 0)
                                                    : sRecord(end, "S9", 0, kNoData, 0));
  flushBuffer();
}

void ObjectWriter::endObjectFile() {
  if (!file_.isOpen() || ended_) return;
  writeEnd();
  file_.startWriteBack();
}

bool ObjectWriter::finishObjectFile(std::string* error) {
  if (!file_.isOpen()) return true;
  writeEnd();  // the sync follows at once: no write-back started first
  if (writeFailed_ || !file_.finish(nullptr)) {
    file_.discard();
    if (error != nullptr) *error = "Cannot write object file " + path_ + ".";
    return false;
  }
  finished_ = true;
  return true;
}

bool ObjectWriter::keepObjectFile(std::string* error) {
  if (!finished_) return true;
  finished_ = false;
  if (!file_.commit("", nullptr)) {
    if (error != nullptr) *error = "Cannot write object file " + path_ + ".";
    return false;
  }
  return true;
}

void ObjectWriter::discardObjectFile() {
  file_.discard();
  finished_ = false;
  buffered_ = 0;
  pending_ = 0;
}

bool ObjectWriter::closeObjectFile(std::string* error) {
  return finishObjectFile(error) && keepObjectFile(error);
}

}  // namespace vorn::asm_
