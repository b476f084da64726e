#include "framework/provisioning/ResourceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/io/SafePath.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, int err) {
  throw std::runtime_error(what + ": " + std::strerror(err));
}

}  // namespace

ResourceWriter::ResourceWriter(fs::path root) : root_(std::move(root)) {}

std::string ResourceWriter::Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

fs::path ResourceWriter::Resolve(std::string_view relativeName) const {
  if (auto joined = engine::SafeJoin(root_, relativeName)) return *std::move(joined);
  // Refused: say why.
  engine::SafeName safe = engine::NormaliseRelativeName(relativeName);
  throw std::runtime_error("refused resource path \"" + Printable(relativeName) + "\"" +
                           (safe.reason.empty() ? std::string() : ": " + safe.reason));
}

fs::path ResourceWriter::Prepare(std::string_view relativeName) {
  fs::path target = Resolve(relativeName);
  fs::path folder = target.parent_path();
  if (!madeFolders_.contains(folder.native())) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + ec.message());
    madeFolders_.insert(folder.native());
  }
  return target;
}

fs::path ResourceWriter::Write(std::string_view relativeName, const uint8_t* data, size_t size) {
  fs::path target = Prepare(relativeName);
  WriteWhole(target, data, size);
  return target;
}

void ResourceWriter::WriteWhole(const fs::path& file, const uint8_t* data, size_t size) {
  fs::path tmp = file;
  tmp += kTempSuffix;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot write " + file.string(), errno);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      Fail("cannot write " + file.string(), err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("cannot write " + file.string(), err);
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("cannot replace " + file.string(), err);
  }
}
