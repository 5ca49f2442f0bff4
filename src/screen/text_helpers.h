#pragma once
// The kit's string helpers, for screen code: they live in the platform
// layer (the assembler uses them too) and are named here as well.

#include "platform/clock.h"
#include "platform/text_helpers.h"

namespace vorn::screen {

using platform::dateText;
using platform::decimal;
using platform::expandTabs;
using platform::hex2;
using platform::hex4;
using platform::lowerCase;
using platform::padLeft;
using platform::padRight;
using platform::parseDecimal;
using platform::parseHex4;
using platform::shortenMiddle;
using platform::timeText;
using platform::upperCase;

}  // namespace vorn::screen
