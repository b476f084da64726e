/*
 * Encodes values into a growing byte vector, or decodes them from one through a read position.
 * Writers check the mode and then append; readers move the position only once the bytes they need
 * are known to be there. The constructors, Reset and Close set the mode, which decides whether
 * writing, reading or neither works. No type marks are stored, so values must be read in the order
 * and with the types they were written.
 */
#include "framework/net/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "script/ClassBuilder.h"

namespace {
std::string EndMessage(const char* what, size_t need, size_t at, size_t left) {
  return std::string("ByteBuffer: end of stream reading ") + what + " (needs " + std::to_string(need) +
         " bytes at position " + std::to_string(at) + ", " + std::to_string(left) + " left)";
}
}  // namespace

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(std::vector<uint8_t> data) : stream_(std::move(data)), mode_(Mode::Read) {}

ByteBuffer::ByteBuffer(const uint8_t* data, size_t size) : stream_(data, data + size), mode_(Mode::Read) {}

void ByteBuffer::Reset(const uint8_t* data, size_t size) {
  // The source must lie outside this buffer, since assign may not read from the vector it is
  // filling.
  stream_.assign(data, data + size);
  pos_ = 0;
  mode_ = Mode::Read;
}

void ByteBuffer::RequireWrite() const {
  // Tested first so that a closed buffer is reported as closed and not as one made from bytes.
  if (mode_ == Mode::Closed) throw std::logic_error("ByteBuffer: the buffer is closed");
  if (mode_ != Mode::Write) throw std::logic_error("ByteBuffer: a buffer made from bytes cannot be written");
}

const uint8_t* ByteBuffer::Take(size_t count, const char* what) {
  if (mode_ == Mode::Closed) throw std::logic_error("ByteBuffer: the buffer is closed");
  if (mode_ != Mode::Read) throw std::logic_error("ByteBuffer: a buffer made for writing cannot be read");
  // Comparing with what is left, rather than adding count to pos_, keeps a huge count from
  // overflowing. Nothing has moved yet when this throws.
  if (Remaining() < count) throw EndOfStream(EndMessage(what, count, pos_, Remaining()));
  // The pointer looks into stream_ itself, so callers must copy from it before the buffer changes.
  const uint8_t* p = stream_.data() + pos_;
  pos_ += count;
  return p;
}

void ByteBuffer::Append(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  stream_.insert(stream_.end(), p, p + size);
}

template <typename U>
void ByteBuffer::WriteLE(U v) {
  RequireWrite();
  uint8_t bytes[sizeof(U)];
  // The lowest byte goes first whatever the machine's own order: the 16-bit value 0x1234 is stored
  // as 34 12.
  for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  Append(bytes, sizeof(U));
}

template <typename U>
void ByteBuffer::WriteBE(U v) {
  RequireWrite();
  uint8_t bytes[sizeof(U)];
  // Filled from the back, so the highest byte comes first: 1.0f has the bits 0x3F800000 and is
  // stored as 3F 80 00 00.
  for (size_t i = 0; i < sizeof(U); ++i) bytes[sizeof(U) - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
  Append(bytes, sizeof(U));
}

template <typename U>
U ByteBuffer::PeekLE(size_t at) const {
  // There is no bounds check here: the caller must already know that sizeof(U) bytes start at this
  // position.
  U v = 0;
  // The inner cast widens the byte before the shift; left as an int it could not be shifted by 32
  // or more for a 64-bit value.
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(stream_[at + i]) << (8 * i));
  return v;
}

template <typename U>
U ByteBuffer::ReadLE(const char* what) {
  const uint8_t* p = Take(sizeof(U), what);
  // Take has already moved pos_ past the value, so its start is worked out from the returned
  // pointer.
  return PeekLE<U>(static_cast<size_t>(p - stream_.data()));
}

template <typename U>
U ByteBuffer::ReadBE(const char* what) {
  const uint8_t* p = Take(sizeof(U), what);
  U v = 0;
  // Each round moves the earlier bytes up by eight bits: 3F 80 00 00 grows from 0x3F through
  // 0x3F80 to 0x3F800000.
  for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | p[i]);
  return v;
}

void ByteBuffer::WriteByte(uint8_t v) {
  RequireWrite();
  stream_.push_back(v);
}

void ByteBuffer::WriteShort(uint16_t v) { WriteLE<uint16_t>(v); }
// The sign travels in the bit pattern: -1 is written as FF FF FF FF, and the cast in ReadInt turns
// it back.
void ByteBuffer::WriteInt(int32_t v) { WriteLE<uint32_t>(static_cast<uint32_t>(v)); }
void ByteBuffer::WriteLong(int64_t v) { WriteLE<uint64_t>(static_cast<uint64_t>(v)); }
// bit_cast takes over the bit pattern without rounding, so fractions, infinities and -0.0 keep
// their exact form.
void ByteBuffer::WriteFloat(float v) { WriteBE<uint32_t>(std::bit_cast<uint32_t>(v)); }
void ByteBuffer::WriteDouble(double v) { WriteBE<uint64_t>(std::bit_cast<uint64_t>(v)); }

void ByteBuffer::WriteString(std::string_view v) {
  // WriteLE checks the mode as well; checking here first reports a wrong mode before a wrong
  // length.
  RequireWrite();
  if (v.size() > std::numeric_limits<uint16_t>::max())
    throw std::length_error("ByteBuffer: a string of " + std::to_string(v.size()) +
                            " bytes does not fit its 16-bit length (at most 65535)");
  // The count is in bytes, not characters: "abc" becomes 03 00 61 62 63, and an empty string just
  // 00 00.
  WriteLE<uint16_t>(static_cast<uint16_t>(v.size()));
  Append(v.data(), v.size());
}

void ByteBuffer::WriteBytes(const std::vector<uint8_t>& v) {
  WriteBuffer(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

void ByteBuffer::WriteBuffer(std::string_view v) {
  RequireWrite();
  // The limit is that of a signed count, because ReadByteCount takes a count with its top bit set
  // as negative.
  if (v.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("ByteBuffer: " + std::to_string(v.size()) +
                            " bytes do not fit a 32-bit byte count");
  WriteLE<uint32_t>(static_cast<uint32_t>(v.size()));
  Append(v.data(), v.size());
}

uint8_t ByteBuffer::ReadByte() { return *Take(1, "a byte"); }
uint16_t ByteBuffer::ReadShort() { return ReadLE<uint16_t>("a short"); }
int32_t ByteBuffer::ReadInt() { return static_cast<int32_t>(ReadLE<uint32_t>("an int")); }
int64_t ByteBuffer::ReadLong() { return static_cast<int64_t>(ReadLE<uint64_t>("a long")); }
float ByteBuffer::ReadFloat() { return std::bit_cast<float>(ReadBE<uint32_t>("a float")); }
double ByteBuffer::ReadDouble() { return std::bit_cast<double>(ReadBE<uint64_t>("a double")); }

std::string ByteBuffer::ReadString() {
  // Check the count and the text together, so a short read leaves the position alone.
  Take(0, "a string");
  if (Remaining() < 2) throw EndOfStream(EndMessage("a string length", 2, pos_, Remaining()));
  const size_t count = PeekLE<uint16_t>(pos_);
  // Two bytes are known to be there, so the subtraction cannot wrap. A count of 5 with three bytes
  // of text behind it throws, reporting 7 needed and 5 left.
  if (Remaining() - 2 < count) throw EndOfStream(EndMessage("a string", 2 + count, pos_, Remaining()));
  const auto* p = reinterpret_cast<const char*>(stream_.data() + pos_ + 2);
  pos_ += 2 + count;
  return std::string(p, count);
}

size_t ByteBuffer::ReadByteCount(const char* what) {
  Take(0, what);
  if (Remaining() < 4) throw EndOfStream(EndMessage("a byte count", 4, pos_, Remaining()));
  const auto count = static_cast<int32_t>(PeekLE<uint32_t>(pos_));
  // FF FF FF FF reads as -1 and ends here. This throws plain out_of_range, so a handler for
  // EndOfStream alone does not catch it.
  if (count < 0)
    throw std::out_of_range("ByteBuffer: negative byte count " + std::to_string(count) + " at position " +
                            std::to_string(pos_));
  if (Remaining() - 4 < static_cast<size_t>(count))
    throw EndOfStream(EndMessage(what, 4 + static_cast<size_t>(count), pos_, Remaining()));
  // Skipped only once the content is known to be complete, so the Take that follows in ReadBytes
  // or ReadBuffer cannot run short. An overlong count is refused before memory is allocated for
  // it.
  pos_ += 4;
  return static_cast<size_t>(count);
}

std::vector<uint8_t> ByteBuffer::ReadBytes() {
  const size_t count = ReadByteCount("bytes");
  const uint8_t* p = Take(count, "bytes");
  return std::vector<uint8_t>(p, p + count);
}

std::string ByteBuffer::ReadBuffer() {
  const size_t count = ReadByteCount("a buffer");
  const auto* p = reinterpret_cast<const char*>(Take(count, "a buffer"));
  return std::string(p, count);
}

std::vector<uint8_t> ByteBuffer::ToBytes() const {
  if (mode_ == Mode::Closed) throw std::logic_error("ByteBuffer: the buffer is closed");
  return stream_;
}

void ByteBuffer::Flush() {
  if (mode_ == Mode::Closed) throw std::logic_error("ByteBuffer: the buffer is closed");
}

void ByteBuffer::Close() {
  mode_ = Mode::Closed;
  // Swapping with an empty temporary releases the memory, which clear() would keep as capacity.
  std::vector<uint8_t>().swap(stream_);
  // Back to 0 along with the size, so that Remaining gives 0 instead of wrapping.
  pos_ = 0;
}

// Scripts hold buffers through shared_ptr: one buffer may be kept by a script and by the
// socket client at once.
HOSTWERK_BIND(ByteBuffer) {
  cls.method("New",
             [](std::optional<std::vector<uint8_t>> data) {
               // Without data the script gets a writing buffer; with data, even an empty array, it
               // gets a reading one.
               return data ? std::make_shared<ByteBuffer>(std::move(*data)) : std::make_shared<ByteBuffer>();
             })
      .method("WriteByte", &ByteBuffer::WriteByte)
      .method("WriteShort", &ByteBuffer::WriteShort)
      .method("WriteInt", &ByteBuffer::WriteInt)
      .method("WriteLong", &ByteBuffer::WriteLong)
      .method("WriteFloat", &ByteBuffer::WriteFloat)
      .method("WriteDouble", &ByteBuffer::WriteDouble)
      .method("WriteString", &ByteBuffer::WriteString)
      .method("WriteBytes", &ByteBuffer::WriteBytes)
      .method("WriteBuffer", &ByteBuffer::WriteBuffer)
      .method("ReadByte", &ByteBuffer::ReadByte)
      .method("ReadShort", &ByteBuffer::ReadShort)
      .method("ReadInt", &ByteBuffer::ReadInt)
      .method("ReadLong", &ByteBuffer::ReadLong)
      .method("ReadFloat", &ByteBuffer::ReadFloat)
      .method("ReadDouble", &ByteBuffer::ReadDouble)
      .method("ReadString", &ByteBuffer::ReadString)
      .method("ReadBytes", &ByteBuffer::ReadBytes)
      .method("ReadBuffer", &ByteBuffer::ReadBuffer)
      .method("ToBytes", &ByteBuffer::ToBytes)
      .method("Flush", &ByteBuffer::Flush)
      .method("Close", &ByteBuffer::Close);
}
