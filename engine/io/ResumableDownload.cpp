/*
 * Downloads a file through a partial file and a stored validator, so that a later call can fetch
 * only the rest. Run() makes up to two attempts, each with a fresh PartialSink, whose Begin()
 * decides from the response whether the body is appended or starts the partial file over. Run()
 * reads that decision back through kept(), appending() and rangeRefused() to choose between
 * finishing, keeping the partial file and trying once more without it. The target is replaced only
 * by Commit(), after the digest check.
 */
#include "engine/io/ResumableDownload.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "engine/crypto/Md5.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/HttpDownload.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPartSuffix = ".~part";
constexpr std::string_view kTagSuffix = ".~part-tag";

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

// A missing, empty or oversized file all give an empty text, which Run() treats as no validator
// and so as nothing to resume.
std::string ReadSmallFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::string text(std::istreambuf_iterator<char>(in), {});
  return text.size() > 1024 ? std::string() : text;
}

std::string ValidatorOf(const HttpDownload::Headers& headers) {
  // A weak ETag cannot vouch for byte ranges.
  if (auto it = headers.find("etag"); it != headers.end() && !it->second.empty() && it->second.rfind("W/", 0) != 0)
    return it->second;
  if (auto it = headers.find("last-modified"); it != headers.end()) return it->second;
  return {};
}

// "bytes START-END/TOTAL": START, or nothing for any other form.
std::optional<uint64_t> RangeStart(const HttpDownload::Headers& headers) {
  auto it = headers.find("content-range");
  if (it == headers.end()) return std::nullopt;
  unsigned long long start = 0, end = 0;
  char slash = 0;
  if (std::sscanf(it->second.c_str(), "bytes %llu-%llu%c", &start, &end, &slash) != 3 || slash != '/' || end < start)
    return std::nullopt;
  return start;
}

// Appends a 206 that continues the partial file; anything else below 400 starts it over.
class PartialSink : public HttpDownload::Sink {
 public:
  PartialSink(AtomicFile& part, fs::path tagPath, std::string storedTag, uint64_t have)
      : part_(part), tagPath_(std::move(tagPath)), storedTag_(std::move(storedTag)), have_(have) {}

  std::string Begin(long status, const HttpDownload::Headers& headers) override {
    const std::string validator = ValidatorOf(headers);
    if (status == 206) {
      const auto start = RangeStart(headers);
      // Appending needs a range that was asked for, starts exactly at the end of the kept bytes
      // and comes from the same version of the file. Otherwise the result would mix unrelated
      // pieces.
      if (have_ == 0 || !start || *start != have_ || validator != storedTag_) {
        rangeRefused_ = true;
        return "the server sent another range than the one asked for (" +
               (start ? "from byte " + std::to_string(*start) : std::string("no range")) + ", asked from byte " +
               std::to_string(have_) + ")";
      }
      appending_ = true;
      return {};
    }
    try {
      // The old validator goes first: a kill in between leaves a partial file without one,
      // which is never resumed.
      std::error_code ec;
      fs::remove(tagPath_, ec);
      // Emptied before the new validator is stored; the other way round, a kill in between would
      // leave old bytes vouched for by the new validator.
      part_.Truncate();
      have_ = 0;
      if (!validator.empty()) AtomicFile::Write(tagPath_, validator, false);
    } catch (const std::system_error& e) {
      return e.what();
    }
    return {};
  }

  std::string Write(const char* data, size_t size) override {
    try {
      part_.Write(data, size);
    } catch (const std::system_error& e) {
      return e.what();
    }
    return {};
  }

  bool appending() const { return appending_; }
  bool rangeRefused() const { return rangeRefused_; }
  // Stays 0 until Begin() has accepted a 206, since before that it is not known whether the kept
  // bytes will count.
  uint64_t kept() const { return appending_ ? have_ : 0; }

 private:
  AtomicFile& part_;
  fs::path tagPath_;
  std::string storedTag_;
  uint64_t have_;
  bool appending_ = false;
  bool rangeRefused_ = false;
};

}  // namespace

fs::path ResumableDownload::PartialPath(const fs::path& target) { return WithSuffix(target, kPartSuffix); }
fs::path ResumableDownload::ValidatorPath(const fs::path& target) { return WithSuffix(target, kTagSuffix); }

// The length test demands something before the suffix: "a.~part" matches, a bare ".~part" does
// not.
bool ResumableDownload::IsPartialName(std::string_view name) {
  return (name.size() > kPartSuffix.size() && name.ends_with(kPartSuffix)) ||
         (name.size() > kTagSuffix.size() && name.ends_with(kTagSuffix));
}

ResumableDownload::Result ResumableDownload::Run(const Request& request) {
  const fs::path partPath = PartialPath(request.target);
  const fs::path tagPath = ValidatorPath(request.target);
  // The validator goes first, so an interruption leaves at worst a partial file without one, which
  // the next call truncates.
  auto dropPartial = [&] {
    std::error_code ec;
    fs::remove(tagPath, ec);
    fs::remove(partPath, ec);
  };
  Result result;
  // The first attempt may resume; a second follows only after the partial file was dropped, so it
  // asks for the whole file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = Result{};
    std::optional<AtomicFile> part;
    try {
      part.emplace(request.target, partPath, AtomicFile::Sync::DataAndFolder);
    } catch (const std::system_error& e) {
      result.error = e.what();
      return result;
    }
    const std::string storedTag = ReadSmallFile(tagPath);
    uint64_t have = part->size();
    // Without a validator a partial file cannot be shown to belong to the server's file.
    if (have > 0 && storedTag.empty()) {
      part->Truncate();
      have = 0;
    }
    PartialSink sink(*part, tagPath, storedTag, have);

    HttpDownload::Request req;
    static_cast<TransferSettings&>(req) = request;
    req.url = request.url;
    req.sink = &sink;
    if (have > 0) req.headers = {"Range: bytes=" + std::to_string(have) + "-", "If-Range: " + storedTag};
    if (request.progress) {
      // For a 206 libcurl counts only the rest. With 600 bytes kept, 100 received of 400 is
      // reported as 700 of 1000. kept() is asked on each call because Begin() settles it during
      // the transfer.
      req.progress = [&](uint64_t received, uint64_t total) {
        const uint64_t base = sink.kept();
        request.progress(base + received, total > 0 ? base + total : 0);
      };
    }
    const HttpDownload::Result r = HttpDownload::Run(req);
    result.httpStatus = r.httpStatus;
    result.bytes = r.bytes;
    result.timedOut = r.timedOut;
    result.resumedFrom = sink.kept();

    if (!r.ok()) {
      const bool resumeRefused = have > 0 && (r.httpStatus == 416 || sink.rangeRefused());
      // An earlier call may have been stopped between the last byte and Commit(), which makes the
      // range start at the file's end. Only a digest can prove that, so without one the file is
      // fetched again. An exception from the digest or the commit also falls through to the whole
      // download. On success httpStatus stays 416 although ok() is true.
      if (resumeRefused && r.httpStatus == 416 && !request.md5.empty()) {
        // Asked for nothing past the end: the partial file may be the whole file already.
        try {
          if (Md5::OfFile(partPath) == request.md5) {
            part->Commit();
            std::error_code ec;
            fs::remove(tagPath, ec);
            result.error.clear();
            result.resumedFrom = have;
            return result;
          }
        } catch (const std::exception&) {
        }
      }
      if (resumeRefused) {
        part->Discard();
        dropPartial();
        continue;  // whole, once more
      }
      result.error = r.error;
      // The server has no such file (or refuses it), or nothing arrived: nothing to resume.
      if (r.httpStatus >= 400 || part->size() == 0) {
        part->Discard();
        dropPartial();
      }
      return result;
    }

    std::string got;
    try {
      got = request.md5.empty() ? std::string() : Md5::OfFile(partPath);
    } catch (const std::exception& e) {
      result.error = e.what();
      return result;
    }
    // Without an expected digest both strings are empty, so the file passes unchecked.
    if (got != request.md5) {
      part->Discard();
      dropPartial();
      if (sink.appending()) continue;  // the pieces do not make the file: whole, once more
      result.error = "digest mismatch: expected " + request.md5 + ", got " + got;
      return result;
    }
    try {
      part->Commit();
    } catch (const std::system_error& e) {
      result.error = e.what();
      dropPartial();
      return result;
    }
    std::error_code ec;
    // If this is not reached after the commit, the leftover validator does no harm: with no
    // partial bytes no range is asked for, and the next Begin() removes it.
    fs::remove(tagPath, ec);
    return result;
  }
  // Reached only when both attempts ended in `continue`.
  result.error = "the resumed download of " + request.url + " did not make the file, nor did a whole one";
  return result;
}

}  // namespace engine
