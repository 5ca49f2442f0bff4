#pragma once
// The copy of a modified text written when the program is told to end
// (SIGHUP, SIGTERM): NAME.save beside the file NAME.
//
// The copy is always a new file, created with O_CREAT | O_EXCL | O_NOFOLLOW
// and mode 0600: it never writes through a link someone placed under the
// name, never replaces a file, and does not show a private text to others.
// When NAME.save is taken, NAME.save.1, NAME.save.2, ... are tried. When the
// file's directory cannot take the copy (no permission, a full disk, the
// directory has gone), the same names are tried in $HOME, then in $TMPDIR
// (else /tmp), and in /tmp when $TMPDIR would not do either. A copy that
// could not be written whole is removed before the next place is tried.

#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/safe_save.h"

namespace vorn::platform {

struct EmergencyCopy {
  bool saved = false;
  std::string path;       // where the copy is, when saved
  bool elsewhere = false; // not beside the file: its directory could not take it
  std::string error;      // why no copy could be made, when not saved
};

// The most numbered names tried in one directory (NAME.save.1 up to this).
inline constexpr int kEmergencyCopyNumbers = 999;

EmergencyCopy writeEmergencyCopy(SaveFiles& files, const std::string& fullName,
                                 std::string_view bytes, const EnvLookup& environment);

}  // namespace vorn::platform
