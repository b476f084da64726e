// ByteBuffer reads driven by the input: the first bytes choose which read comes next, the rest
// is the buffer. Every read either returns or throws ByteBuffer's end-of-stream error.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "framework/net/ByteBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t ops = data[0] % 16 + 1;
  if (size < 1 + ops) return 0;
  ByteBuffer b(data + 1 + ops, size - 1 - ops);
  for (size_t i = 0; i < ops; ++i) {
    try {
      switch (data[1 + i] % 10) {
        case 0: b.ReadByte(); break;
        case 1: b.ReadShort(); break;
        case 2: b.ReadInt(); break;
        case 3: b.ReadLong(); break;
        case 4: b.ReadFloat(); break;
        case 5: b.ReadDouble(); break;
        case 6: b.ReadString(); break;
        case 7: b.ReadBytes(); break;
        case 8: b.ReadBuffer(); break;
        case 9: b.ToBytes(); break;
      }
    } catch (const std::out_of_range&) {
      // reading past the end is the one expected failure
    }
    if (b.Position() > b.Length()) std::abort();
  }
  return 0;
}
