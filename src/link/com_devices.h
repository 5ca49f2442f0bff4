#pragma once
// Which device stands for COM1 and COM2.
//
// COM1 is the device named by $VORN_COM1, else /dev/ttyUSB0 when it
// exists, else /dev/ttyS0; COM2 likewise with $VORN_COM2, /dev/ttyUSB1 and
// /dev/ttyS1. A port number other than 2, and a COM2 whose device does not
// exist, give COM1.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/environment.h"

namespace vorn::link {

// Whether a device path exists (stat succeeds); the real test unless a
// test gives its own.
using DeviceExists = std::function<bool(const std::string& path)>;
bool deviceExists(const std::string& path);

std::string comDevicePath(std::uint16_t port, const platform::EnvLookup& env,
                          const DeviceExists& exists = deviceExists);

}  // namespace vorn::link
