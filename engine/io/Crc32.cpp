/*
 * Feeds buffers into zlib's CRC-32, carrying the result between calls in value_.
 */
#include "engine/io/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace engine {

void Crc32::Update(std::span<const uint8_t> bytes) { Update(bytes.data(), bytes.size()); }

void Crc32::Update(const void* data, size_t size) {
  auto* p = static_cast<const Bytef*>(data);
  while (size > 0) {
    // zlib takes its length as a uInt, so a larger buffer goes in pieces.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    value_ = static_cast<uint32_t>(crc32(value_, p, chunk));
    p += chunk;
    size -= chunk;
  }
}

}  // namespace engine
