/*
 * Turns a port number into a device path by trying candidates in order, with existence tests left
 * to the caller's function.
 */
#include "link/com_devices.h"

#include <sys/stat.h>

namespace vorn::link {
namespace {

struct ComNames {
  const char* variable;
  const char* usbDevice;
  const char* builtInDevice;
};
constexpr ComNames kCom1{"VORN_COM1", "/dev/ttyUSB0", "/dev/ttyS0"};
constexpr ComNames kCom2{"VORN_COM2", "/dev/ttyUSB1", "/dev/ttyS1"};

std::string pathOf(const ComNames& names, const platform::EnvLookup& env, const DeviceExists& exists) {
  const char* named = env ? env(names.variable) : nullptr;
  // An empty variable counts as unset; a non-empty one wins without an existence test.
  if (named != nullptr && *named != '\0') return named;
  if (exists(names.usbDevice)) return names.usbDevice;
  return names.builtInDevice;
}

}  // namespace

bool deviceExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string comDevicePath(std::uint16_t port, const platform::EnvLookup& env, const DeviceExists& exists) {
  if (port == 2) {
    std::string com2 = pathOf(kCom2, env, exists);
    // pathOf may return an untested path: with VORN_COM2 unset and neither /dev/ttyUSB1 nor
    // /dev/ttyS1 present, port 2 falls through to COM1.
    if (exists(com2)) return com2;
  }
  return pathOf(kCom1, env, exists);
}

}  // namespace vorn::link
