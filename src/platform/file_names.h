#pragma once
// File names on a POSIX file system, with the conventions the workbench
// keeps from its DOS origins: default extensions, backup and listing names,
// the characters that end a typed name, and case-blind comparisons where a
// name is tested against a fixed one (NONAME.ASM, an extension).
//
// Case is kept as typed: upper-casing a name would name another file here.
// "Extension" is the part of the file-name part after its last '.', when
// that '.' is not the first character (".profile" has none).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

// The process's current directory; "" when it cannot be named (it was
// removed, or a directory above it cannot be read).
std::string currentDirectory();

// An absolute path for `name`: a relative name is joined to `directory`
// (an absolute path), then "." and ".." are resolved and repeated '/'
// collapsed, without consulting the file system (no symbolic links are
// followed). ".." at the root stays at the root. An empty name gives the
// directory itself. With an empty `directory` (the current one cannot be
// named) a relative name stays relative, resolved as far as it goes
// ("a/../b" -> "b", "../x" stays, "" -> ".").
std::string fullName(std::string_view name, std::string_view directory);
// Same, relative to the current directory.
std::string fullName(std::string_view name);

// The part after the last '/': "/a/b/PROG.ASM" -> "PROG.ASM".
std::string_view fileNamePart(std::string_view path);
// The directory part including its final '/', or "" for a bare name.
std::string_view directoryPart(std::string_view path);

bool hasExtension(std::string_view name);
// The extension without its dot; "" when there is none.
std::string_view extensionOf(std::string_view name);
// `name` without its extension (and without the dot).
std::string_view withoutExtension(std::string_view name);
// Replaces the extension (or adds one): ("a/prog.asm", "lst") -> "a/prog.lst".
std::string replaceExtension(std::string_view name, std::string_view extension);

// True when `text` contains an ASCII lower-case letter.
bool hasLowerCase(std::string_view text);

// The default extension rule. A name that has an extension is returned as
// it is. Otherwise `extension` (given without dot, e.g. "ASM") is appended
// spelled upper case when the file-name part has no lower-case letter and
// lower case otherwise - unless no file of that spelling exists and one
// with the other spelling does, which is then taken. An empty name gives
// ".ASM".
std::string withDefaultExtension(std::string_view name, std::string_view extension = "ASM");

// The spelling of a derived extension: `extension` upper-cased when the
// name's own extension (or, without one or with an empty one, its
// file-name part) has no lower-case letter, lower-cased otherwise.
std::string extensionSpelledFor(std::string_view name, std::string_view extension);
// NAME.EXT -> NAME.BAK; name.ext / Name.Ext -> name.bak.
std::string backupName(std::string_view name);
// Listing and object names: ("PROG.ASM", "lst") -> "PROG.LST",
// ("prog.asm", "hex") -> "prog.hex", ("prog.asm", "s19") -> "prog.s19".
std::string companionName(std::string_view name, std::string_view extension);

// The characters that end a typed file name: blank, control characters
// (0x00-0x1F and 0x7F) and " + , ; < = > [ ] |.
bool endsTypedName(unsigned char c);
// The typed name up to the first character that ends it.
std::string_view typedNamePart(std::string_view typed);

// ASCII case-blind equality.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// True when something other than a directory exists under `name`.
bool fileExists(std::string_view name);
bool isDirectory(std::string_view name);
// Size in bytes of an existing non-directory, else nullopt.
std::optional<std::uint64_t> fileSize(std::string_view name);

// Whether a file of this name can exist: true when a non-directory of the
// name exists already (it is not touched), or when one can be created - it
// is then deleted again at once, so nothing is left behind. A symbolic
// link whose file is missing is tested by the file it leads to. False for an
// empty name, a directory, a missing directory on the path, no permission,
// an over-long name.
bool nameIsUsable(std::string_view name);

}  // namespace vorn::platform
