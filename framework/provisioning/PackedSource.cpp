/*
 * Hands out a packed file front to back as views, from memory, a mapped stored zip entry or an
 * inflating zip reader. The constructor used decides the mode, and the presence of reader_ is what
 * Take tests. In place, Take returns a slice of bytes_; streamed, it inflates into a buffer from
 * Room. Recycle ends the life of earlier views, so a caller finishes with them first. Rest comes
 * last.
 */
#include "framework/provisioning/PackedSource.h"

#include <stdexcept>
#include <utility>

PackedSource::PackedSource(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

PackedSource::PackedSource(engine::MappedZipEntry stored)
    : bytes_(stored.bytes()), expectedCrc_(stored.crc()), size_(stored.bytes().size()) {
  // The view, CRC and size are read in the initialiser list, before this move empties the
  // parameter.
  stored_.emplace(std::move(stored));
}

PackedSource::PackedSource(engine::ZipArchive archive, uint64_t index)
    : archive_(std::make_unique<engine::ZipArchive>(std::move(archive))) {
  size_ = static_cast<size_t>(archive_->Entry(index).size);
  reader_.emplace(archive_->OpenReader(index));
}

PackedSource PackedSource::OpenPackageEntry(const std::filesystem::path& archive, const std::string& name) {
  if (auto stored = engine::MappedZipEntry::Map(archive, name)) return PackedSource(std::move(*stored));
  engine::ZipArchive zip = engine::ZipArchive::Open(archive);
  const auto index = zip.Find(name);
  if (!index) throw engine::ZipError(archive.string() + ": no entry named '" + name + "'");
  return PackedSource(std::move(zip), *index);
}

PackedSource::PackedSource(PackedSource&&) noexcept = default;
PackedSource& PackedSource::operator=(PackedSource&&) noexcept = default;
PackedSource::~PackedSource() {
  // The reader goes before its archive.
  reader_.reset();
}

// Comparing against what is left, instead of adding count to pos_, keeps a huge count from
// wrapping round and passing.
void PackedSource::Need(size_t count, const char* what) const {
  const size_t left = size_ - pos_;
  if (left < count)
    throw std::out_of_range(std::string("ByteBuffer: end of stream reading ") + what + " (needs " +
                            std::to_string(count) + " bytes at position " + std::to_string(pos_) + ", " +
                            std::to_string(left) + " left)");
}

std::span<const uint8_t> PackedSource::Take(size_t count, const char* what) {
  Need(count, what);
  if (!reader_) {
    const auto view = bytes_.subspan(pos_, count);
    pos_ += count;
    return view;
  }
  uint8_t* buffer = Room(count);
  size_t have = 0;
  while (have < count) {
    const size_t n = reader_->Read(buffer + have, count - have);
    if (n == 0) {
      // The entry announced more than it holds.
      pos_ += have;
      Need(count - have, what);
    }
    have += n;
  }
  pos_ += count;
  return {buffer, count};
}

// With 600 KiB of a 1 MiB chunk used, a request for 500 KiB starts another chunk and leaves 424
// KiB unused. Chunks are never resized, so earlier views stay put.
uint8_t* PackedSource::Room(size_t count) {
  if (count > kChunk) return large_.emplace_back(new uint8_t[count]).get();
  if (chunks_.empty() || kChunk - chunkUsed_ < count) {
    if (spare_.empty()) {
      chunks_.emplace_back(new uint8_t[kChunk]);
    } else {
      chunks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    chunkUsed_ = 0;
  }
  uint8_t* at = chunks_.back().get() + chunkUsed_;
  chunkUsed_ += count;
  return at;
}

void PackedSource::Recycle() {
  // chunkUsed_ can stay stale here: with chunks_ empty, Room takes a chunk and resets it.
  for (auto& c : chunks_) spare_.push_back(std::move(c));
  chunks_.clear();
  large_.clear();
  if (stored_) stored_->Release(pos_);
}

std::span<const uint8_t> PackedSource::Rest() {
  if (!reader_) return Take(size_ - pos_, "the rest");
  std::span<const uint8_t> rest = Take(size_ - pos_, "the rest");
  // Reading past the end makes the zip reader compare the CRC of everything read.
  uint8_t probe[1];
  if (reader_->Read(probe, 1) != 0)
    throw engine::ZipError("the entry holds more than its announced size");
  return rest;
}
