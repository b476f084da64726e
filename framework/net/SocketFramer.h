#pragma once
// The game-server frame format: a 16-bit little-endian length L, then L payload bytes whose
// first two are the message id. Scanning stops at the first incomplete frame; exactly two
// unread bytes wait for more even when they announce an empty payload.
#include <cstddef>
#include <cstdint>

struct SocketFramer {
  struct Scan {
    size_t consumed = 0;  // bytes of complete frames, from the start
    bool broken = false;  // a frame too short to hold an id stopped the scan
  };

  // Calls onFrame(payload, length) for every complete frame of data[0, size), in order.
  template <class F>
  static Scan Frames(const uint8_t* data, size_t size, F&& onFrame) {
    Scan s;
    while (size - s.consumed > 2) {
      const size_t len = static_cast<size_t>(data[s.consumed]) | (static_cast<size_t>(data[s.consumed + 1]) << 8);
      if (size - s.consumed - 2 < len) break;
      if (len < 2) {
        s.broken = true;
        break;
      }
      onFrame(data + s.consumed + 2, len);
      s.consumed += 2 + len;
    }
    return s;
  }

  static int32_t IdOf(const uint8_t* payload) { return static_cast<int32_t>(payload[0] | (payload[1] << 8)); }
};
