/*
 * Pins down the exact bytes ByteBuffer writes and how it behaves when a call cannot be carried
 * out. One table of values with their bytes serves two tests: each value alone, then all of them
 * in a row in one buffer. The layout is mixed: integers and length prefixes go low byte first,
 * floats and doubles high byte first. The other tests hold the failure rules: a read that runs
 * short throws and leaves the position alone, a buffer either writes or reads depending on how it
 * was made, and a closed one refuses both.
 */
#include "framework/net/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The expected bytes stand between the two functions, so a writer and a reader that share the same
// mistake, such as a swapped byte order, cannot hide it from each other.
struct EncodingCase {
  const char* name;
  std::function<void(ByteBuffer&)> write;
  Bytes bytes;
  std::function<void(ByteBuffer&)> readBack;  // reads the value and checks it
};

// Built on the first call and shared from then on. The test that puts the values in a row goes
// through the list twice and needs the same order for writing and reading.
const std::vector<EncodingCase>& EncodingCases() {
  // The int 1 is stored as 01 00 00 00, while the float 1.0, whose bits are 0x3F800000, is stored
  // as 3F 80 00 00. Strings carry a 16-bit length, byte arrays and buffers a 32-bit one. Lengths
  // count bytes, not characters: the single character C3 A9 has length 2. The text with a zero
  // byte is built with an explicit size, because a plain C string would end at the zero.
  static const std::vector<EncodingCase> cases = {
      {"byte", [](ByteBuffer& b) { b.WriteByte(0xAB); }, {0xAB}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadByte(), 0xAB); }},
      {"short", [](ByteBuffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadShort(), 0x1234); }},
      {"short max", [](ByteBuffer& b) { b.WriteShort(65535); }, {0xFF, 0xFF},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadShort(), 65535); }},
      {"int 1", [](ByteBuffer& b) { b.WriteInt(1); }, {0x01, 0x00, 0x00, 0x00},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), 1); }},
      {"int -2", [](ByteBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), -2); }},
      {"long", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708LL); },
       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadLong(), 0x0102030405060708LL); }},
      {"long min", [](ByteBuffer& b) { b.WriteLong(INT64_MIN); }, {0, 0, 0, 0, 0, 0, 0, 0x80},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadLong(), INT64_MIN); }},
      {"float 1.0", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), 1.0f); }},
      {"float -2.5", [](ByteBuffer& b) { b.WriteFloat(-2.5f); }, {0xC0, 0x20, 0x00, 0x00},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), -2.5f); }},
      {"double 1.0", [](ByteBuffer& b) { b.WriteDouble(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadDouble(), 1.0); }},
      {"double 0.1", [](ByteBuffer& b) { b.WriteDouble(0.1); }, {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadDouble(), 0.1); }},
      {"string ab", [](ByteBuffer& b) { b.WriteString("ab"); }, {0x02, 0x00, 0x61, 0x62},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), "ab"); }},
      {"string empty", [](ByteBuffer& b) { b.WriteString(""); }, {0x00, 0x00},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), ""); }},
      {"string utf-8", [](ByteBuffer& b) { b.WriteString("\xC3\xA9"); }, {0x02, 0x00, 0xC3, 0xA9},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), "\xC3\xA9"); }},
      {"bytes", [](ByteBuffer& b) { b.WriteBytes({1, 2, 3}); }, {0x03, 0x00, 0x00, 0x00, 1, 2, 3},
       [](ByteBuffer& b) { EXPECT_EQ(b.ReadBytes(), (Bytes{1, 2, 3})); }},
      {"bytes empty", [](ByteBuffer& b) { b.WriteBytes({}); }, {0, 0, 0, 0},
       [](ByteBuffer& b) { EXPECT_TRUE(b.ReadBytes().empty()); }},
      {"buffer with a zero byte", [](ByteBuffer& b) { b.WriteBuffer(std::string("x\0y", 3)); },
       {0x03, 0x00, 0x00, 0x00, 'x', 0, 'y'}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadBuffer(), std::string("x\0y", 3)); }},
  };
  return cases;
}

TEST(ByteBuffer, EncodesEachKindAndReadsItBack) {
  for (const auto& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    ByteBuffer w;
    c.write(w);
    EXPECT_EQ(w.ToBytes(), c.bytes);

    // Reads the table's bytes, not the writer's output, so reading is judged on its own even when
    // writing has failed.
    ByteBuffer r(c.bytes);
    c.readBack(r);
    // Nothing left over means the read took its length prefix and its content and stopped exactly
    // there.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(ByteBuffer, ValuesFollowEachOtherInOneBuffer) {
  ByteBuffer w;
  Bytes expected;
  for (const auto& c : EncodingCases()) {
    c.write(w);
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
  }
  // The whole equals the parts laid end to end, with no padding or marks between values. If it
  // differs the test stops here, since reading on from wrong bytes would only add misleading
  // failures.
  ASSERT_EQ(w.ToBytes(), expected);
  ByteBuffer r(w.ToBytes());
  for (const auto& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    c.readBack(r);
  }
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteBuffer, FloatSpecialValuesRoundTrip) {
  ByteBuffer w;
  w.WriteFloat(NAN);
  w.WriteDouble(-INFINITY);
  w.WriteFloat(-0.0f);
  ByteBuffer r(w.ToBytes());
  // NaN is unequal even to itself, and -0.0f equals 0.0f, so neither can be checked with a plain
  // comparison. The sign bit is what tells the two zeros apart.
  EXPECT_TRUE(std::isnan(r.ReadFloat()));
  EXPECT_EQ(r.ReadDouble(), -INFINITY);
  EXPECT_TRUE(std::signbit(r.ReadFloat()));
}

struct ShortReadCase {
  const char* name;
  Bytes bytes;
  std::function<void(ByteBuffer&)> read;
};

// Some cases run out inside the length prefix, others after it. In "string of 5 with 3" the prefix
// 05 00 is complete and only the content is short, yet the position must be 0 and not 2. In the
// 2^31-1 case the position after the prefix plus the count exceeds a signed 32-bit integer, so a
// check that adds the two in that type would overflow.
TEST(ByteBuffer, ReadPastTheEndThrowsAndConsumesNothing) {
  const std::vector<ShortReadCase> cases = {
      {"byte of nothing", {}, [](ByteBuffer& b) { b.ReadByte(); }},
      {"short of 1", {1}, [](ByteBuffer& b) { b.ReadShort(); }},
      {"int of 3", {1, 2, 3}, [](ByteBuffer& b) { b.ReadInt(); }},
      {"long of 7", {1, 2, 3, 4, 5, 6, 7}, [](ByteBuffer& b) { b.ReadLong(); }},
      {"float of 3", {1, 2, 3}, [](ByteBuffer& b) { b.ReadFloat(); }},
      {"double of 7", {1, 2, 3, 4, 5, 6, 7}, [](ByteBuffer& b) { b.ReadDouble(); }},
      {"string length of 1", {5}, [](ByteBuffer& b) { b.ReadString(); }},
      {"string of 5 with 3", {5, 0, 'a', 'b', 'c'}, [](ByteBuffer& b) { b.ReadString(); }},
      {"string of 65535 with 1", {0xFF, 0xFF, 'a'}, [](ByteBuffer& b) { b.ReadString(); }},
      {"bytes count of 3", {4, 0, 0}, [](ByteBuffer& b) { b.ReadBytes(); }},
      {"bytes of 4 with 2", {4, 0, 0, 0, 1, 2}, [](ByteBuffer& b) { b.ReadBytes(); }},
      {"bytes of 2^31-1 with 0", {0xFF, 0xFF, 0xFF, 0x7F}, [](ByteBuffer& b) { b.ReadBytes(); }},
      {"buffer of 2 with 1", {2, 0, 0, 0, 'x'}, [](ByteBuffer& b) { b.ReadBuffer(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer r(c.bytes);
    EXPECT_THROW(c.read(r), ByteBuffer::EndOfStream);
    EXPECT_EQ(r.Position(), 0u);
    // What is there can still be read after the failed read.
    for (uint8_t expected : c.bytes) EXPECT_EQ(r.ReadByte(), expected);
  }
}

TEST(ByteBuffer, EndOfStreamIsAnOutOfRangeErrorThatSaysWhere) {
  ByteBuffer r(Bytes{1, 2});
  // Moves the position to 1 and leaves a single byte for an int that needs four. The message must
  // then name 1, the place where the failed read began.
  r.ReadByte();
  try {
    r.ReadInt();
    FAIL() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("end of stream"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("position 1"), std::string::npos) << e.what();
  }
}

TEST(ByteBuffer, NegativeByteCountIsRefused) {
  // As signed 32-bit counts these prefixes are -1 and, further down, -2. They must be refused, not
  // taken as an empty array or as a huge unsigned size.
  ByteBuffer r(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
  EXPECT_THROW(r.ReadBytes(), std::out_of_range);
  EXPECT_EQ(r.Position(), 0u);
  ByteBuffer r2(Bytes{0xFE, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(r2.ReadBuffer(), std::out_of_range);
}

TEST(ByteBuffer, ReadersDoNotWriteAndWritersDoNotRead) {
  ByteBuffer w;
  w.WriteInt(7);
  EXPECT_TRUE(w.CanWrite());
  EXPECT_THROW(w.ReadInt(), std::logic_error);

  ByteBuffer r(Bytes{1, 2});
  EXPECT_TRUE(r.CanRead());
  EXPECT_THROW(r.WriteByte(1), std::logic_error);
  EXPECT_THROW(r.WriteString("x"), std::logic_error);
  // A reading buffer's bytes are its content.
  EXPECT_EQ(r.ToBytes(), (Bytes{1, 2}));

  // Made from no bytes: readable and empty.
  ByteBuffer empty(Bytes{});
  // Construction from bytes is what makes a buffer a reading one, even when there are none. Such a
  // buffer runs out of data instead of refusing to read.
  EXPECT_TRUE(empty.CanRead());
  EXPECT_THROW(empty.ReadByte(), ByteBuffer::EndOfStream);
}

TEST(ByteBuffer, ClosedBufferRefusesEverything) {
  ByteBuffer w;
  w.WriteInt(1);
  w.Flush();
  w.Close();
  EXPECT_TRUE(w.IsClosed());
  EXPECT_THROW(w.WriteInt(1), std::logic_error);
  // A writer's bytes have to be taken before it is closed.
  EXPECT_THROW(w.ToBytes(), std::logic_error);
  w.Close();  // twice is harmless

  ByteBuffer r(Bytes{1, 2, 3, 4});
  r.Close();
  // Four bytes are still unread, so it is the closing and not the end of the data that makes this
  // fail.
  EXPECT_THROW(r.ReadByte(), std::logic_error);
}

TEST(ByteBuffer, OverlongStringIsRefusedWithNothingWritten) {
  ByteBuffer w;
  w.WriteByte(9);
  // The 16-bit length ends at 65535, so 65536 is one too many. The check has to come before the
  // prefix is written, or the buffer would keep a stray length behind the 9.
  EXPECT_THROW(w.WriteString(std::string(65536, 'a')), std::length_error);
  EXPECT_EQ(w.ToBytes(), (Bytes{9}));
  w.WriteString(std::string(65535, 'a'));
  EXPECT_EQ(w.Length(), 1u + 2u + 65535u);
  ByteBuffer r(w.ToBytes());
  r.ReadByte();
  EXPECT_EQ(r.ReadString().size(), 65535u);
}

}  // namespace
