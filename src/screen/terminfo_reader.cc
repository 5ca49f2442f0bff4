/*
 * Loads one terminfo entry, copies the wanted capabilities into the caller's TerminfoData and
 * frees the entry again. tigetstr and tigetnum work on the entry setupterm made current, so they
 * run between setupterm and del_curterm.
 */
#include "screen/terminfo_reader.h"

// <term.h> last: its macros (lines, columns, bell, ...) must not meet the
// names above.
#include <curses.h>
#include <term.h>

namespace vorn::screen {
namespace {

// The names read; any that the terminal lacks are simply absent.
const char* const kNames[] = {
    "smcup", "rmcup", "smkx", "rmkx", "civis", "cnorm", "smam", "rmam", "bel", "cup",
    "ich", "ich1", "dch", "dch1",
    "kbs", "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp", "knp", "kich1", "kdch1",
    "kcbt", "kent",
    "kLFT5", "kRIT5", "kHOM5", "kEND5", "kPRV5", "kNXT5", "kUP5", "kDN5", "kIC5", "kDC5",
    "kLFT3", "kRIT3", "kHOM3", "kEND3", "kPRV3", "kNXT3", "kUP3", "kDN3", "kIC3", "kDC3",
};

void readString(TerminfoData* data, const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr gives (char*)-1 for a name that is no string capability and null for an absent one.
  // Assigning to the map copies the text, so it outlives the entry.
  if (s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0') data->strings[name] = s;
}

}  // namespace

bool readTerminfo(const char* term, int fd, TerminfoData* data, std::string* error) {
  int status = 0;
  // With a status pointer setupterm returns ERR; with null it would print a message and exit.
  if (setupterm(const_cast<char*>(term), fd, &status) != OK) {
    if (error) *error = status == 0 ? "terminal type not known to terminfo" : "terminfo database not found";
    return false;
  }
  for (const char* name : kNames) readString(data, name);
  for (int n = 1; n <= 60; ++n) {
    std::string name = "kf" + std::to_string(n);
    readString(data, name.c_str());
  }
  data->colours = tigetnum(const_cast<char*>("colors"));
  // tigetnum's -2 (not a numeric capability) becomes -1 too.
  if (data->colours < 0) data->colours = -1;
  del_curterm(cur_term);
  return true;
}

}  // namespace vorn::screen
