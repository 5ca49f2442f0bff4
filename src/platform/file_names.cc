/*
 * Takes file names apart, derives new ones and asks the file system about them. The first part
 * works on text alone: extensionDot is the one place that decides what an extension is, and the
 * extension functions, backup and companion names all rest on it. The existence, size and
 * usability checks go through statOf. withDefaultExtension joins the two sides, since the files
 * present can change the spelling it picks. Functions that return a string_view point into the
 * caller's text, which must outlive the result.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/safe_save.h"

namespace vorn::platform {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string spelled(std::string_view text, bool lowerCase) {
  std::string out(text);
  for (char& c : out) c = lowerCase ? lower(c) : upper(c);
  return out;
}

// Position of the dot that starts the extension, or npos.
std::size_t extensionDot(std::string_view name) {
  std::size_t start = name.rfind('/');
  start = (start == std::string_view::npos) ? 0 : start + 1;
  std::size_t dot = name.rfind('.');
  // A dot before or at the start of the file-name part does not count: in "dir.d/prog" the dot is
  // at 3 and the name starts at 6, and in ".profile" both are 0.
  if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
  return dot;
}

// stat follows links, so a link whose file is missing counts as not existing.
bool statOf(std::string_view name, struct stat* st) {
  if (name.empty()) return false;
  std::string path(name);
  return ::stat(path.c_str(), st) == 0;
}

}  // namespace

std::string currentDirectory() {
  std::vector<char> buf(4096);
  // Only ERANGE, a buffer too small, is worth another try. Doubling from 4096, the eighth try has
  // 524288 bytes.
  for (int tries = 0; tries < 8; ++tries) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 2);
  }
  return {};
}

std::string fullName(std::string_view name, std::string_view directory) {
  std::string joined;
  if (!name.empty() && name[0] == '/') {
    joined = std::string(name);
  } else if (directory.empty()) {
    joined = std::string(name);
  } else {
    joined = std::string(directory);
    joined += '/';
    joined += name;
  }
  // Without a known directory the name stays relative to the current one
  // (which may have been removed): it must not turn into a name at the
  // root, where a save would write.
  const bool absolute = !joined.empty() && joined[0] == '/';
  // The parts are views into joined, which must stay unchanged until out has been built.
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = (slash == std::string_view::npos) ? std::string_view{} : rest.substr(slash + 1);
    // An empty part comes from a leading, doubled or final '/'.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." already kept must not be removed by the next one, or "../../x" would shrink to "x".
      // With no directory, "a/../../x" drops "a", keeps the second ".." and gives "../x".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;  // ".." at the root stays at the root
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto p : parts) {
    // A relative result gets no '/' before its first part.
    if (absolute || !out.empty()) out += '/';
    out += p;
  }
  if (out.empty()) return absolute ? "/" : ".";
  return out;
}

std::string fullName(std::string_view name) { return fullName(name, currentDirectory()); }

std::string_view fileNamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view directoryPart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

bool hasExtension(std::string_view name) { return extensionDot(name) != std::string_view::npos; }

// Gives "" for both "prog" and "prog."; hasExtension tells them apart.
std::string_view extensionOf(std::string_view name) {
  std::size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view name) {
  std::size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string replaceExtension(std::string_view name, std::string_view extension) {
  std::string out(withoutExtension(name));
  out += '.';
  out += extension;
  return out;
}

bool hasLowerCase(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

std::string withDefaultExtension(std::string_view name, std::string_view extension) {
  if (hasExtension(name)) return std::string(name);
  // Only the file-name part counts, so a lower-case directory does not matter. A name without
  // letters, such as "123", takes the upper-case spelling.
  bool lowerCase = hasLowerCase(fileNamePart(name));
  std::string preferred = std::string(name) + "." + spelled(extension, lowerCase);
  std::string other = std::string(name) + "." + spelled(extension, !lowerCase);
  // For "old" the rule prefers "old.asm"; "old.ASM" is taken only when it exists and "old.asm"
  // does not.
  if (!fileExists(preferred) && fileExists(other)) return other;
  return preferred;
}

std::string extensionSpelledFor(std::string_view name, std::string_view extension) {
  // "prog." has no extension to follow (the trailing dot is the DOS way of
  // saying none): the name decides, as for "prog".
  const std::string_view own = extensionOf(name);
  // The name's own extension comes first: "prog.ASM" with "lst" gives "LST", although "prog"
  // itself is lower case.
  const std::string_view basis = !own.empty() ? own : fileNamePart(name);
  return spelled(extension, hasLowerCase(basis));
}

std::string backupName(std::string_view name) {
  // The case of the literal has no effect, since it is spelled anew to suit the name.
  return replaceExtension(name, extensionSpelledFor(name, "BAK"));
}

std::string companionName(std::string_view name, std::string_view extension) {
  return replaceExtension(name, extensionSpelledFor(name, extension));
}

// Path and mask characters such as '/', '.', '*' and '?' do not end a name, nor do bytes above
// 0x7F. The parameter is unsigned so that those bytes do not turn negative and pass for control
// characters.
bool endsTypedName(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '"': case '+': case ',': case ';': case '<': case '=': case '>':
    case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

std::string_view typedNamePart(std::string_view typed) {
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (endsTypedName(static_cast<unsigned char>(typed[i]))) return typed.substr(0, i);
  return typed;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool fileExists(std::string_view name) {
  struct stat st;
  return statOf(name, &st) && !S_ISDIR(st.st_mode);
}

bool isDirectory(std::string_view name) {
  struct stat st;
  return statOf(name, &st) && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> fileSize(std::string_view name) {
  struct stat st;
  if (!statOf(name, &st) || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool nameIsUsable(std::string_view name) {
  if (name.empty() || name.back() == '/') return false;
  struct stat st;
  // An existing name is answered from stat alone, without opening the file.
  if (statOf(name, &st)) return !S_ISDIR(st.st_mode);
  std::string path(name);
  // A link whose file is missing names the file a save creates through it:
  // that file is the one to test (O_EXCL refuses any link).
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string target;
    // A target equal to the path would make the call below repeat itself without end.
    if (!resolveLinks(realSaveFiles(), path, target) || target == path) return false;
    return nameIsUsable(target);
  }
  // O_EXCL: never open, let alone truncate, a file that appeared meanwhile.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // EEXIST means that something took the name after the first look; it is usable if it is no
  // directory.
  if (fd < 0) return errno == EEXIST && fileExists(name);
  ::close(fd);
  ::unlink(path.c_str());
  return true;
}

}  // namespace vorn::platform
