#pragma once
// Download (F6 in the communication window): sends a file to the board
// byte for byte, a raw transfer without header, checksum or handshake.
//
// After the "File to download : " question (file_prompt.h) every byte of
// the file up to its first Ctrl-Z (0x1A) is written to the console - the
// window shows the file as it goes out - and sent (terminal_text.h: a byte
// the device does not take is lost with "<<<TIMEOUT>>>"). Line ends go as
// they are stored. The download holds the window's loop until the last
// byte: received bytes wait in the ring, keys typed meanwhile are handled
// afterwards. The screen is shown every few hundredths of a second on the
// way. A read error ends the download with a line naming the file and the
// error; the window stays usable. So does a board that takes nothing:
// after kStallTimeouts time-outs in a row the download stops with the
// line kDownloadStopped, instead of spending half a second on every byte
// left.
//
// Pacing, for boards that program EEPROM while they receive: a pause after
// each byte and after each line end (LF), measured from the moment the
// bytes have left the device. None by default, as designed.

#include <cstdint>

#include "link/serial_port.h"
#include "platform/environment.h"
#include "screen/screen.h"

namespace vorn::link {

struct DownloadPacing {
  int charDelayMs = 0;  // after each byte
  int lineDelayMs = 0;  // after each line end
};

// $VORN_CHAR_DELAY and $VORN_LINE_DELAY in milliseconds (0 to 10000);
// unset, empty or not a number: 0.
DownloadPacing pacingFromEnvironment(const platform::EnvLookup& env);

inline constexpr char kDownloadPrompt[] = "File to download : ";
inline constexpr char kDownloadStopped[] = "Download stopped: the board takes no bytes";
inline constexpr int kStallTimeouts = 3;

void downloadCommand(screen::Screen& screen, SerialPort& port, std::uint8_t frameColour,
                     const DownloadPacing& pacing);

}  // namespace vorn::link
