/*
 * Owns one open libzip entry and pulls its inflated bytes, turning libzip's error returns into
 * ZipError. A null handle marks a closed or moved-from reader; Close() and the moves null the
 * handle as they release it, so it is closed once.
 */
#include "engine/io/ZipEntryReader.h"

#include <zip.h>

#include <utility>

#include "engine/io/ZipArchive.h"

namespace engine {

ZipEntryReader::ZipEntryReader(zip_file* file, std::string what) : file_(file), what_(std::move(what)) {}

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), what_(std::move(other.what_)) {}

ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    what_ = std::move(other.what_);
  }
  return *this;
}

ZipEntryReader::~ZipEntryReader() { Close(); }

size_t ZipEntryReader::Read(void* buffer, size_t size) {
  if (!file_) throw ZipError(what_ + ": entry reader is closed");
  if (size == 0) return 0;
  zip_int64_t n = zip_fread(file_, buffer, size);
  // Checked before the cast: -1 turned into size_t would look like an enormous byte count.
  if (n < 0) throw ZipError(what_ + ": " + zip_file_strerror(file_));
  return static_cast<size_t>(n);
}

void ZipEntryReader::Close() {
  if (file_) zip_fclose(std::exchange(file_, nullptr));
}

}  // namespace engine
