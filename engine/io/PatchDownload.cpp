/*
 * Fetches a patch into memory, applies it to the target file and replaces that file with the
 * result. PatchSink collects the body and aborts the transfer early when the declared size is
 * unacceptable. Run() then checks the patch's digest, applies it, checks the digest of the result
 * and writes the file last, so an earlier failure never touches the target.
 */
#include "engine/io/PatchDownload.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/crypto/Md5.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/DeltaPatch.h"
#include "engine/io/HttpDownload.h"

namespace engine {
namespace {

// Bytes enough for any frame header to declare its size.
constexpr size_t kHeaderBytes = 18;

// The patch in memory, refused as soon as it grows past the file it declares it makes.
class PatchSink : public HttpDownload::Sink {
 public:
  explicit PatchSink(uint64_t expected) : expected_(expected) {}
  std::string Begin(long status, const HttpDownload::Headers&) override {
    // Only a complete body will do: the sink starts empty, so a 206 would leave it with a
    // fragment.
    if (status != 200) return "unexpected HTTP status " + std::to_string(status) + " for a patch";
    return {};
  }
  std::string Write(const char* data, size_t size) override {
    bytes.append(data, size);
    // A shorter body passes unexamined here and is left to the digest check in Run().
    if (bytes.size() >= kHeaderBytes) {
      const uint64_t declared = DeltaPatch::DeclaredSize(bytes);
      if (declared == 0) return "the patch declares no size";
      if (declared > PatchDownload::kMaxFileBytes) return "the patch declares " + std::to_string(declared) + " bytes";
      if (expected_ > 0 && declared != expected_)
        return "the patch makes " + std::to_string(declared) + " bytes, not " + std::to_string(expected_);
      // Bounds the memory used: the buffer exceeds the declared size by at most the chunk just
      // appended.
      if (bytes.size() > declared) return "the patch is larger than the file it makes";
    }
    return {};
  }
  std::string bytes;

 private:
  uint64_t expected_;
};

}  // namespace

PatchDownload::Result PatchDownload::Run(const Request& request) {
  Result result;
  PatchSink sink(request.fileBytes);
  HttpDownload::Request req;
  // Copies just the shared base part, such as the cancel flag, timeouts and progress callback.
  static_cast<TransferSettings&>(req) = request;
  req.url = request.url;
  req.sink = &sink;
  const HttpDownload::Result r = HttpDownload::Run(req);
  result.patchBytes = r.bytes;
  if (!r.ok()) {
    result.error = r.error;
    return result;
  }
  const std::string got = Md5::OfText(sink.bytes);
  if (got != request.patchMd5) {
    result.error = "patch digest mismatch: expected " + request.patchMd5 + ", got " + got;
    return result;
  }
  try {
    std::ifstream in(request.target, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + request.target.string());
    const std::string old(std::istreambuf_iterator<char>(in), {});
    const std::string patched = DeltaPatch::Apply(old, sink.bytes, request.fileBytes > 0 ? request.fileBytes : kMaxFileBytes);
    const std::string md5 = Md5::OfText(patched);
    // Also catches a target that was not the version the patch was made for. An empty expected
    // digest does not skip the check.
    if (md5 != request.md5)
      throw std::runtime_error("the patched file's digest is " + md5 + ", not " + request.md5);
    AtomicFile::Write(request.target, patched, true);
    result.fileBytes = patched.size();
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace engine
