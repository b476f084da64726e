#include "framework/provisioning/ResourceUnpacker.h"

#include <stdexcept>

ResourceUnpacker::ResourceUnpacker(std::vector<uint8_t> packed, std::filesystem::path root, std::string source)
    : buffer_(std::move(packed)), writer_(std::move(root)), source_(std::move(source)) {
  try {
    count_ = buffer_.ReadInt();
  } catch (const std::exception& e) {
    throw std::runtime_error("extraction stopped: " + source_ + " has no entry count: " + e.what());
  }
  if (count_ < 0)
    throw std::runtime_error("extraction stopped: " + source_ + " announces " + std::to_string(count_) + " entries");
}

std::filesystem::path ResourceUnpacker::WriteNext() {
  if (done()) throw std::logic_error("ResourceUnpacker: every entry of " + source_ + " is written");
  std::string path;
  try {
    path = buffer_.ReadString();
    const std::vector<uint8_t> data = buffer_.ReadBytes();
    std::filesystem::path file = writer_.Write(path, data.data(), data.size());
    ++written_;
    return file;
  } catch (const std::exception& e) {
    throw std::runtime_error("extraction stopped at entry " + std::to_string(written_ + 1) + " of " +
                             std::to_string(count_) + (path.empty() ? std::string() : " (" + ResourceWriter::Printable(path) + ")") + ": " +
                             e.what());
  }
}
