/*
 * Matches names against DOS-style masks and lists one directory. listDirectory reads the raw
 * entries, sorts out which are directories, passes only the others through matchesMask, then sorts
 * the two groups separately and joins them behind "..". A mask therefore never hides a directory.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_names.h"

namespace vorn::platform {
namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes compare as unsigned, so those above 0x7F come after ASCII. Names equal but for case fall
// back to plain byte order, which keeps the sorted result definite.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative glob with one backtrack point: linear in practice.
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // The star's run starts empty; each later mismatch lengthens it by one and retries the mask
      // after the star. "*abd" on "abcabd" fails at 'c' and fits once the run is "abc".
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool listDirectory(const std::string& directory, std::string_view mask,
                   std::vector<DirectoryEntry>* entries, std::string* error) {
  entries->clear();
  std::string dir = directory.empty() ? std::string(".") : directory;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::vector<std::string> dirs, files;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = false;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // The entry's own type does not settle it here; isDirectory follows links, so a link to a
      // directory is listed as one.
      isDir = isDirectory(dir + "/" + name);
    }
    if (isDir) dirs.push_back(name);
    else if (matchesMask(name, mask)) files.push_back(name);
  }
  ::closedir(d);
  std::sort(dirs.begin(), dirs.end(), lessIgnoringCase);
  std::sort(files.begin(), files.end(), lessIgnoringCase);
  // fullName makes "." or "/tmp/.." comparable with "/".
  if (fullName(dir) != "/") entries->push_back({"..", true});
  for (auto& n : dirs) entries->push_back({std::move(n), true});
  for (auto& n : files) entries->push_back({std::move(n), false});
  return true;
}

}  // namespace vorn::platform
