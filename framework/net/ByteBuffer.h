#pragma once
// Byte reader and writer for the packed resource file, socket messages and scripts.
// Integers are little-endian; floats and doubles are big-endian (the reverse byte order of
// the integers); strings carry a 16-bit byte count, byte arrays a 32-bit one.
//
// A buffer made empty is for writing; a buffer made from bytes reads them from the start.
// Reading a writing buffer, writing a reading one, or using a closed one throws
// std::logic_error. A read that needs more bytes than remain throws ByteBuffer::EndOfStream
// and consumes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ByteBuffer {
 public:
  struct EndOfStream : std::out_of_range {
    using std::out_of_range::out_of_range;
  };

  // For writing.
  ByteBuffer();
  // For reading `data` from its start.
  explicit ByteBuffer(std::vector<uint8_t> data);
  ByteBuffer(const uint8_t* data, size_t size);
  // Made again for reading `data` from its start, in the memory it already has when that is
  // enough (a closed buffer opens again).
  void Reset(const uint8_t* data, size_t size);

  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&&) noexcept = default;
  ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

  void WriteByte(uint8_t v);
  void WriteShort(uint16_t v);
  void WriteInt(int32_t v);
  void WriteLong(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  // Throws std::length_error (writing nothing) past 65535 bytes: the count would wrap.
  void WriteString(std::string_view v);
  void WriteBytes(const std::vector<uint8_t>& v);
  // The same encoding as WriteBytes, for a script byte string.
  void WriteBuffer(std::string_view v);

  uint8_t ReadByte();
  uint16_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  std::vector<uint8_t> ReadBytes();
  std::string ReadBuffer();

  // A copy of every byte in the buffer (for a reading buffer: the bytes it was made from).
  std::vector<uint8_t> ToBytes() const;
  // Writes go straight to memory; kept for scripts that call it.
  void Flush();
  // Drops the bytes; any later use throws.
  void Close();

  bool CanRead() const { return mode_ == Mode::Read; }
  bool CanWrite() const { return mode_ == Mode::Write; }
  bool IsClosed() const { return mode_ == Mode::Closed; }
  size_t Length() const { return stream_.size(); }
  // Read position; bytes left to read.
  size_t Position() const { return pos_; }
  size_t Remaining() const { return stream_.size() - pos_; }

 private:
  enum class Mode : uint8_t { Write, Read, Closed };

  void RequireWrite() const;
  // Checks that `count` bytes remain and returns where they start; advances past them.
  const uint8_t* Take(size_t count, const char* what);
  void Append(const void* data, size_t size);
  template <typename U>
  void WriteLE(U v);
  template <typename U>
  void WriteBE(U v);
  template <typename U>
  U PeekLE(size_t at) const;
  template <typename U>
  U ReadLE(const char* what);
  template <typename U>
  U ReadBE(const char* what);
  // Reads a 32-bit signed count and checks the bytes it announces are there.
  size_t ReadByteCount(const char* what);

  std::vector<uint8_t> stream_;
  size_t pos_ = 0;
  Mode mode_ = Mode::Write;
};

using ByteBufferPtr = std::shared_ptr<ByteBuffer>;
