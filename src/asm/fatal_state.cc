/*
 * Turns a numeric fatal state into its fixed English message by a plain lookup that neither reads
 * nor changes any run state.
 */
#include "asm/run_state.h"

namespace vorn::asm_ {

// The view points at a string literal, so it stays valid for the whole run and nobody has to free
// it.
std::string_view fatalStateText(std::uint16_t code) {
  switch (code) {
    // 1 and 2 share a text, as do 3 and 4, so a message alone does not tell which code was raised.
    case 1:
    case 2: return "Too many conditional assembly variables.";
    case 3:
    case 4: return "Conditional assembly variable not found.";
    case 5: return "Include directives nested too deep.";
    case 6: return "DS parameter error.";
    case 7: return "EQU parameter error.";
    case 8: return "ORG parameter error.";
    case 9: return "Invalid base value.";
    case 10: return "Configuration load error - see systems programmer.";
    case 11: return "Too many labels - see systems programmer.";
    case 12: return "DB parameter error.";
    case 13: return "Configuration file not found.";
    case 14: return "DW parameter error.";
    case 15: return "MACRO parameter error.";
    case 16: return "MACRO label too long.";
    case 17: return "INCLUDE file not found.";
    case 18: return "Undefined label.";
    case 19: return "Parameter : invalid, too large, missing, or out of range";
    case 20: return "Unrecognized operation.";
    case 21: return "Duplicate label.";
    case 22: return "'}' not found.";
    case 23: return "Listing file cannot be written.";
    case 24: return "Object file cannot be written.";
    case 25: return "Too many macro expansions.";
    case 26: return "INCLUDE file cannot be read.";
    case 30: return "INCLUDE file is a directory.";
    case 31: return "INCLUDE file is a FIFO.";
    case 32: return "INCLUDE file is a device.";
    case 33: return "INCLUDE file is not a regular file.";
    case 34: return "INCLUDE file cannot be opened: permission denied.";
    case 35: return "INCLUDE file cannot be opened.";
    // The order of the cases does not affect the lookup, so 27 can stand after 35; a number used
    // twice would not compile.
    case 27: return "Phase error at label";
    // 0, 28, 29 and everything above 35 end here with an empty view, whose data() is null.
    default: return {};
  }
}

}  // namespace vorn::asm_
