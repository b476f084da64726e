/*
 * Makes and applies patches as single zstd frames that use the old file as a prefix. Make() and
 * Apply() must agree on that prefix and on the window, which both derive from the old size plus
 * the new one. Apply() checks the declared size and the frame's extent before it allocates the
 * output or decodes.
 */
#include "engine/io/DeltaPatch.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace engine {
namespace {

// The window has to reach back over the whole reference and the output.
int WindowLogFor(uint64_t bytes) {
  // 5000 bytes need 13 bits, giving a window of 8192, the next power of two above them.
  const int bits = static_cast<int>(std::bit_width(std::max<uint64_t>(bytes, 1)));
  return std::clamp(bits, 10, 30);  // zstd's smallest window; 1 GiB, above any file we patch
}

}  // namespace

std::string DeltaPatch::Make(std::string_view old, std::string_view updated, int level) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  if (!cctx) throw std::runtime_error("cannot make a patch: out of memory");
  const int windowLog = WindowLogFor(old.size() + updated.size());
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, windowLog);
  // Apply() refuses a frame without a declared size, and the checksum set next lets it notice a
  // wrong base whose decoding otherwise succeeds.
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  // Above 64 MiB, long-distance matching helps find matches far back in the old file.
  if (old.size() > (1u << 26)) ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1);
  // The prefix is referenced, not copied, and serves the next frame only, so `old` must stay alive
  // until the compression below is done.
  const size_t ref = ZSTD_CCtx_refPrefix(cctx.get(), old.data(), old.size());
  if (ZSTD_isError(ref)) throw std::runtime_error(std::string("cannot make a patch: ") + ZSTD_getErrorName(ref));
  // The bound covers the worst case, so one call is enough; the string is then cut to the real
  // length.
  std::string out(ZSTD_compressBound(updated.size()), '\0');
  const size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), updated.data(), updated.size());
  if (ZSTD_isError(n)) throw std::runtime_error(std::string("cannot make a patch: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

uint64_t DeltaPatch::DeclaredSize(std::string_view patch) {
  const unsigned long long size = ZSTD_getFrameContentSize(patch.data(), patch.size());
  // A patch that makes an empty file also gives 0.
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return 0;
  return size;
}

std::string DeltaPatch::Apply(std::string_view old, std::string_view patch, uint64_t maxSize) {
  const unsigned long long declared = ZSTD_getFrameContentSize(patch.data(), patch.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) throw Refused("not a patch");
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN) throw Refused("the patch declares no size");
  // Checked before the output is allocated at the declared size, so maxSize limits that memory.
  if (declared > maxSize)
    throw Refused("the patch makes " + std::to_string(declared) + " bytes, more than the " + std::to_string(maxSize) +
                  " allowed");
  // One frame and nothing after it.
  const size_t frame = ZSTD_findFrameCompressedSize(patch.data(), patch.size());
  if (ZSTD_isError(frame)) throw Refused(std::string("damaged patch: ") + ZSTD_getErrorName(frame));
  if (frame != patch.size()) throw Refused("damaged patch: bytes after its end");

  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!dctx) throw std::runtime_error("cannot apply a patch: out of memory");
  // The same sum as in Make(), as declared equals the updated size. zstd's default limit would
  // turn down the larger windows Make() can choose.
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, WindowLogFor(old.size() + declared));
  const size_t ref = ZSTD_DCtx_refPrefix(dctx.get(), old.data(), old.size());
  if (ZSTD_isError(ref)) throw Refused(std::string("cannot apply the patch: ") + ZSTD_getErrorName(ref));
  std::string out(static_cast<size_t>(declared), '\0');
  const size_t n = ZSTD_decompressDCtx(dctx.get(), out.data(), out.size(), patch.data(), patch.size());
  if (ZSTD_isError(n)) throw Refused(std::string("the patch does not apply: ") + ZSTD_getErrorName(n));
  if (n != declared) throw Refused("the patch made " + std::to_string(n) + " bytes, not the " + std::to_string(declared) + " it declares");
  return out;
}

}  // namespace engine
