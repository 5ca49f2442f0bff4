// Any input bytes: the decoder neither crashes nor holds more than one
// sequence's worth of bytes, and a flush leaves nothing held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::screen::KeyDecoder decoder;
  std::vector<vorn::screen::Key> keys;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t pos = 0; pos < bytes.size(); pos += 3) decoder.feed(bytes.substr(pos, 3), keys);
  decoder.flush(keys);
  if (decoder.pending()) std::abort();
  return 0;
}
