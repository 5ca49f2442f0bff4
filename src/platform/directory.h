#pragma once
// Listing a directory for the pick list: the entries whose names match a
// DOS-style mask, blind to case, and every subdirectory.

#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

// DOS-style wildcard match, ASCII case-blind: '*' any run, '?' one
// character. "*.*" and "*" match every name, with or without a dot.
bool matchesMask(std::string_view name, std::string_view mask);

struct DirectoryEntry {
  std::string name;  // as stored, no path
  bool directory = false;
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// The entries of `directory` (an absolute or relative path): ".." unless it
// is the root, every subdirectory (hidden ones included, "." never), then
// every other entry whose name matches `mask` (hidden ones included).
// Directories come first, each group sorted case-blind. False with a reason
// when the directory cannot be read.
bool listDirectory(const std::string& directory, std::string_view mask,
                   std::vector<DirectoryEntry>* entries, std::string* error);

}  // namespace vorn::platform
