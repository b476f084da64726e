// The frame scanner over input cut into chunks at positions the input chooses: whatever the
// chunking, the frames found are those of the whole stream, in order, and nothing is read out
// of bounds.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/net/SocketFramer.h"

namespace {
std::vector<std::vector<uint8_t>> ScanAll(const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts,
                                          bool& broken) {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> pending;
  size_t at = 0;
  broken = false;
  for (size_t c = 0; c <= cuts.size() && !broken; ++c) {
    size_t end = c < cuts.size() ? cuts[c] : stream.size();
    if (end < at) continue;
    pending.insert(pending.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end));
    at = end;
    auto scan = SocketFramer::Frames(pending.data(), pending.size(), [&](const uint8_t* p, size_t n) {
      frames.emplace_back(p, p + n);
    });
    if (scan.broken) broken = true;
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(scan.consumed));
  }
  return frames;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t ncuts = data[0] % 8;
  if (size < 1 + ncuts) return 0;
  std::vector<uint8_t> stream(data + 1 + ncuts, data + size);
  std::vector<size_t> cuts;
  for (size_t i = 0; i < ncuts; ++i) cuts.push_back(stream.empty() ? 0 : data[1 + i] * stream.size() / 256);
  std::sort(cuts.begin(), cuts.end());
  bool brokenWhole = false, brokenCut = false;
  auto whole = ScanAll(stream, {}, brokenWhole);
  auto cut = ScanAll(stream, cuts, brokenCut);
  if (whole != cut || brokenWhole != brokenCut) std::abort();
  return 0;
}
