/*
 * Writes a text to a new file in the first place that will take it. writeEmergencyCopy builds an
 * ordered list of directories and hands each to writeIn, which tries the numbered names there. The
 * two share errno: writeIn leaves the cause of its failure in it, and the caller turns that into
 * one entry of the error text.
 */
#include "platform/emergency_copy.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_names.h"

namespace vorn::platform {
namespace {

// directoryPart keeps its final '/', while $HOME usually has none; both must give a single slash.
std::string inDirectory(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

// Tries BASE.save, BASE.save.1, ... in one directory. False with errno
// from the last attempt when the directory took none of them.
bool writeIn(SaveFiles& files, const std::string& directory, std::string_view base,
             std::string_view bytes, std::string* path) {
  const std::string first = inDirectory(directory, std::string(base) + ".save");
  for (int number = 0; number <= kEmergencyCopyNumbers; ++number) {
    *path = number == 0 ? first : first + "." + std::to_string(number);
    if (writeNewFile(files, *path, bytes)) return true;
    // Only a taken name is worth another number; any other error ends the attempts in this
    // directory.
    if (errno != EEXIST) return false;  // this directory will not do
  }
  errno = EEXIST;
  return false;
}

}  // namespace

EmergencyCopy writeEmergencyCopy(SaveFiles& files, const std::string& fullName,
                                 std::string_view bytes, const EnvLookup& environment) {
  EmergencyCopy copy;
  const std::string_view base = fileNamePart(fullName);
  std::vector<std::string> directories;
  std::string own(directoryPart(fullName));
  // A bare file name has no directory part, so its copy goes to the current directory.
  if (own.empty()) own = ".";
  directories.push_back(own);
  const char* home = environment ? environment("HOME") : nullptr;
  if (home != nullptr && *home != '\0') directories.emplace_back(home);
  const char* temporary = environment ? environment("TMPDIR") : nullptr;
  const bool ownTemporary = temporary != nullptr && *temporary != '\0';
  directories.emplace_back(ownTemporary ? temporary : "/tmp");
  // A $TMPDIR that is no directory (any more) must not cost the text.
  if (ownTemporary && directories.back() != "/tmp") directories.emplace_back("/tmp");

  std::string reasons;
  for (std::size_t i = 0; i < directories.size(); ++i) {
    std::string path;
    if (writeIn(files, directories[i], base, bytes, &path)) {
      copy.saved = true;
      copy.path = path;
      // Index 0 is the file's own directory; any later one is elsewhere.
      copy.elsewhere = i > 0;
      return copy;
    }
    if (!reasons.empty()) reasons += "; ";
    // path still holds the last name tried in this directory, so the reason names it.
    reasons += path + ": " + std::strerror(errno);
  }
  copy.error = reasons;
  return copy;
}

}  // namespace vorn::platform
