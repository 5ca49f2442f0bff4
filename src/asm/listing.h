#pragma once
// The listing writer: the .lst report of pass 2, one per run.
//
// The writer knows the file's format - page headers and breaks, wrapping
// of long lines, the full-stop rule, the layouts of code and plain lines,
// the symbol table and the fatal section - and nothing of the passes: the
// driver hands it every input explicitly (address, code bytes, kind, text)
// and decides which lines are visible. Every writing call does nothing while
// no file is open, so the listing directives' steps can run without one.
//
// The file is written safely (platform/safe_save.h): to a temporary file
// beside its name, which takes the place of an existing listing only when
// keepListingFile() is called at the end of the run. Write errors are
// remembered and reported by finishListingFile.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "asm/assembler.h"
#include "platform/safe_save.h"

namespace vorn::asm_ {

class SymbolTable;

class ListingWriter {
 public:
  static constexpr std::uint16_t kDefaultPageLength = 66;
  static constexpr std::uint16_t kDefaultPageWidth = 79;
  // Below these a page holds no line after its header, or wrapping a long
  // line never finishes; PAGELENGTH and PAGEWIDTH refuse them.
  static constexpr std::uint16_t kMinimumPageLength = 9;
  static constexpr std::uint16_t kMinimumPageWidth = 38;

  ListingWriter() = default;
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;
  ~ListingWriter();  // drops a file that was not kept

  // Starts the listing that is to be `path` (links followed; a name held
  // by a directory, FIFO or device is refused) and sets every start value;
  // the page title is built from the file-name part of `sourceName` and
  // `now`. Returns false with `error` set when the file cannot be created.
  bool createListingFile(const std::string& path, std::string_view sourceName,
                         const platform::DateTime& now, std::string* error);
  bool isOpen() const { return file_.isOpen(); }

  // Completes the file beside its name (synced, closed) without putting it
  // in place yet. Returns false with `error` set when anything could not
  // be written. Safe to call when nothing is open.
  bool finishListingFile(std::string* error);
  // After finishListingFile: the file takes its name, replacing a previous
  // listing. Safe to call when nothing was finished.
  bool keepListingFile(std::string* error);
  // Drops the file: an existing listing of the name stays as it was.
  void discardListingFile();
  // finishListingFile, then keepListingFile.
  bool closeListingFile(std::string* error);

  // One logical line with the full-stop rule (numbered lines only), the
  // page break and wrapping. Returns false when the full-stop rule dropped
  // the line (it then takes no line number), true otherwise.
  bool writeListingLine(std::string_view text, bool numbered);

  // End of pass 1: the header of page 1, through writeListingLine. Also
  // clears forceNewPage.
  void writeFirstPageHeader();

  // A line that went through its pass-2 step. `address` is the location
  // counter before the line's size is added; `kind` the template kind (a
  // cycle count shows only for instructions with code); `rawText` the line
  // as read. Lines of more than 4 bytes continue on unnumbered lines.
  // `readable`: how many bytes from rawText.data() on may be read (at least
  // the text's own; more lets the text be copied in whole blocks).
  void listCodeLine(std::uint16_t address, const std::uint8_t* codeBytes,
                    std::uint16_t codeLength, std::uint8_t kind, bool cycleCounterOn,
                    std::string_view rawText, std::size_t readable = 0);

  // A comment, blank, label-only, skipped or unrecognised line, or a macro
  // call line (which shows `address` and the word macro).
  void listPlainLine(std::uint16_t address, bool macroCall, bool cycleCounterOn,
                     std::string_view rawText, std::size_t readable = 0);

  // Every symbol in ascending byte order of name: the 16-character name,
  // a blank and the value in 4 hex digits, unnumbered.
  void listSymbolTable(const SymbolTable& symbols);

  // End of a successful run: an empty line, " Symbol Table ", an empty
  // line and the table; nothing when `symbols` is empty.
  void writeSymbolSection(const SymbolTable& symbols);

  // End of a failed run: the fatal banner line and the message line.
  void writeFatalSection(std::string_view message);

  // Listing directive steps. The caller evaluates the operand's value and
  // applies LIST/NOLIST/END to its own copy of the listing switch.
  // PAGE/EJECT (pass 2, only while listing is on): the next line opens a
  // new page; an empty line is written, which opens it.
  void pageDirective();
  // PAGELENGTH / PAGEWIDTH (pass 2): false (a parameter error) for values
  // below kMinimumPageLength / kMinimumPageWidth, which are not taken.
  bool setPageLength(std::uint16_t lines);
  bool setPageWidth(std::uint16_t characters);
  // HEADER (pass 1) and SUBHEADER (pass 2): the operand as split, a quoted
  // string; its first and last characters are dropped.
  void setHeader(std::string_view operand);
  void setSubheader(std::string_view operand);

  std::uint16_t listingLineNumber() const { return lineNumber_; }
  std::uint16_t pageLength() const { return pageLength_; }
  std::uint16_t pageWidth() const { return pageWidth_; }

 private:
  void writePageHeader();
  // Room for a line of at most `length` characters, in the output buffer
  // where the line will go when possible.
  char* lineSpace(std::size_t length) {
    if (buffered_ + length + 2 <= kBufferSize) return buffer_.get() + buffered_;
    return lineSpaceElsewhere(length);
  }
  char* lineSpaceElsewhere(std::size_t length);
  // writeListingLine for a line built at lineSpace(). The common case is
  // done here: the line was built where it belongs in the output and needs
  // neither a page header nor wrapping, nor is it dropped by a full stop
  // where the source text starts (a numbered line's column 23 or 28).
  bool writeBuiltLine(std::string_view line, bool numbered) {
    if (line.data() == buffer_.get() + buffered_ && line.size() <= pageWidth_ &&
        linesOnPage_ + 3 < pageLength_ && !forceNewPage_ &&
        !(numbered && droppedByFullStop(line))) {
      char* const end = buffer_.get() + buffered_ + line.size();
      end[0] = '\r';
      end[1] = '\n';
      buffered_ += line.size() + 2;
      ++linesOnPage_;
      return true;
    }
    return writeMovedLine(line, numbered);
  }
  bool writeMovedLine(std::string_view line, bool numbered);
  // writeListingLine for a line that needs wrapping or a page header
  // first, of at most kLocalLine characters: the pieces are written into
  // the output buffer straight from a copy of the line, the continuations
  // never built as text of their own.
  static constexpr std::size_t kLocalLine = 512;
  void writeWrappedLine(std::string_view line);
  // One line and its CR LF into the output buffer.
  void writeRaw(std::string_view text);
  void flushBuffer();
  // Room for `length` more bytes in the output buffer. The file is written
  // in whole blocks of kWriteBlock bytes at multiples of kWriteBlock, which
  // the system stores with less work than writes of odd sizes at odd
  // places (about a tenth less for a large listing); the bytes past the
  // last whole block stay in the buffer. When that leaves too little room,
  // everything is written.
  void makeRoom(std::size_t length);

  static constexpr std::size_t kWriteBlock = 1 << 18;
  static constexpr std::uint64_t kReserveStep = 4u << 20;
  // A block and room for the line that completes it.
  static constexpr std::size_t kBufferSize = kWriteBlock + 4096;
  // A piece of a wrapped line is at most one page width (16 bits) long.
  static_assert(kBufferSize > 65535 + 2 + 16);
  // The column (1-based) where a listed line's source text starts without
  // and with the cycle column; a full stop there keeps the line out of the
  // listing.
  static constexpr std::size_t kTextColumn = 23;
  static constexpr std::size_t kCycleTextColumn = 28;
  static bool droppedByFullStop(std::string_view line) {
    return (line.size() >= kTextColumn && line[kTextColumn - 1] == '.') ||
           (line.size() >= kCycleTextColumn && line[kCycleTextColumn - 1] == '.');
  }

  platform::ReplacementFile file_;
  std::string path_;  // of the file being written, for its messages
  bool finished_ = false;  // finishListingFile completed the file
  bool writeFailed_ = false;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes while a file is open
  std::size_t buffered_ = 0;

  std::uint16_t pageLength_ = kDefaultPageLength;
  std::uint16_t pageWidth_ = kDefaultPageWidth;
  std::uint16_t linesOnPage_ = 0;
  std::uint16_t pageNumber_ = 2;
  bool forceNewPage_ = false;
  std::string titlePrefix_;
  std::string headerText_;
  std::string subheaderText_;
  std::uint16_t lineNumber_ = 1;  // listingLineNumber
  // lineNumber_ in decimal, right-aligned, and the columns it takes in a
  // listed line (4, or 5 from 10000 on).
  char lineNumberField_[5] = {' ', ' ', ' ', ' ', '1'};
  std::uint8_t lineNumberWidth_ = 4;
  void setLineNumber(std::uint16_t number);
  // Writes the line number's columns at `to`; returns how far the text
  // after it starts (the number and two blanks).
  std::size_t putLineNumber(char* to) const {
    if (lineNumberWidth_ == 4) {
      std::memcpy(to, lineNumberField_ + 1, 4);
    } else {
      std::memcpy(to, lineNumberField_, 5);
    }
    return lineNumberWidth_ + 2u;
  }
  // lineNumber_ + 1, wrapping at 16 bits.
  void nextLineNumber() {
    ++lineNumber_;
    char& last = lineNumberField_[sizeof lineNumberField_ - 1];
    if (lineNumber_ != 0 && last != '9') {
      ++last;
      return;
    }
    carryLineNumber();
  }
  void carryLineNumber();
  std::string scratch_;           // the line being built, reused
  std::string pageTitle_;         // the title line of a page header, reused
};

}  // namespace vorn::asm_
