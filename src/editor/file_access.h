#pragma once
// The file operations the editor session needs, behind an interface so that
// tests can make each step fail (a failing close cannot be provoked on a real
// file system). realFileAccess() is the POSIX implementation.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::editor {

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // Reads at most maxBytes of the file into out and sets fileSize to the
  // file's full length. False when the file cannot be opened for reading (a
  // directory counts as not openable). A read error ends the read quietly.
  virtual bool readFile(const std::string& name, std::size_t maxBytes, std::string& out,
                        std::uint64_t& fileSize) = 0;
  // True when a regular file of the name exists.
  virtual bool isFile(const std::string& name) = 0;
  virtual bool remove(const std::string& name) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Creates (or truncates) the file for writing; -1 on failure.
  virtual int create(const std::string& name) = 0;
  // Writes all of the bytes; returns how many were written (less on error).
  virtual std::size_t write(int handle, const void* data, std::size_t count) = 0;
  virtual bool close(int handle) = 0;
};

// The real file system. Stateless; shared by every session.
FileAccess& realFileAccess();

}  // namespace vorn::editor
