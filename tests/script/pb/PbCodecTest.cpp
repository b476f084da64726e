// pb.encode and pb.decode against the reference runtime: the same bytes for the same message.
#include <gtest/gtest.h>

#include "tests/script/pb/PbFixture.h"
#include "tests/script/ScriptTestUtil.h"
#include "engine/core/Log.h"

namespace {

using scripttest::EvalBool;
using scripttest::EvalString;
using scripttest::ScriptError;

// Holds the Lua pb codec to the behaviour of Google's protobuf runtime. The fixture parses two
// schemas, builds the reference from the descriptors and loads the same descriptors into a Lua
// machine, so both sides work from one definition. Encoding is compared byte for byte and decoding
// is run on the reference's bytes. Further tests cover hand-made wire input, default filling,
// error texts, the nesting limit and type introspection. Binary data enters scripts through Lua
// globals, which must be set before the script that reads them runs.
const char* kGameProto = R"(
syntax = "proto3";
package t;
enum Color { RED = 0; GREEN = 1; BLUE = 2; }
message Inner { int32 id = 1; string name = 2; }
message All {
  int32 i32 = 1; int64 i64 = 2; uint32 u32 = 3; uint64 u64 = 4; sint32 s32 = 5; sint64 s64 = 6;
  fixed32 f32 = 7; fixed64 f64 = 8; sfixed32 sf32 = 9; sfixed64 sf64 = 10;
  float fl = 11; double db = 12; bool b = 13; string s = 14; bytes by = 15;
  Color color = 16; Inner inner = 17;
  repeated int32 packed_ints = 18;
  repeated sint64 unpacked = 19 [packed = false];
  repeated Inner items = 20;
  map<string, int32> counts = 21;
  map<int64, Inner> by_id = 22;
  oneof choice { string text = 23; Inner other = 24; }
  repeated string names = 25;
  repeated Color colors = 26;
  optional int32 maybe = 27;
  All child = 28;
  repeated double ds = 29;
}
)";

// Covers what the proto3 schema cannot: declared defaults, a required field and a group. Enum E
// has no zero value, so a decoder that filled absent enums with 0 would produce a number without a
// name; the declared default is B.
const char* kOldProto = R"(
syntax = "proto2";
package t2;
message Old {
  enum E { A = 1; B = 2; }
  optional int32 a = 1 [default = 7];
  required string r = 2;
  repeated int32 p = 3 [packed = true];
  repeated int32 u = 4;
  optional E e = 5 [default = B];
  optional group G = 6 { optional int32 x = 7; }
  optional bool flag = 8;
}
)";

// Deep equality of two Lua values, as a global of the machine.
const char* kSame = R"(
function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
)";

class PbCodec : public ::testing::Test {
 protected:
  // The order matters: the schema global must exist before pb.load reads it, and pb and the helper
  // functions must be globals before any test script uses them.
  void SetUp() override {
    files_ = {pbtest::Parse("game.proto", kGameProto), pbtest::Parse("old.proto", kOldProto)};
    reference_ = std::make_unique<pbtest::Reference>(files_);
    lua_State* L = vm_.L();
    std::string set = pbtest::SetOf(files_);
    // Passed with its length because a serialized set may contain zero bytes, which would end a C
    // string early.
    lua_pushlstring(L, set.data(), set.size());
    lua_setglobal(L, "schema");
    vm_.DoString("pb = require \"pb\"");
    vm_.DoString(kSame);
    // The inner parentheses keep just the first result of pb.load, its success flag. If it is
    // false the test body is skipped, since later failures would only be consequences.
    ASSERT_TRUE(EvalBool(vm_, "return (pb.load(schema))"));
  }

  // Passing bytes as a global avoids escaping them into Lua source, and the explicit length keeps
  // embedded zeros.
  void SetBytes(const char* name, const std::string& bytes) {
    lua_pushlstring(vm_.L(), bytes.data(), bytes.size());
    lua_setglobal(vm_.L(), name);
  }

  // Must produce the same lowercase two-digit form as the Lua function hex, since the two strings
  // are compared directly.
  static std::string Hex(const std::string& s) {
    std::string out;
    // Two digits and the terminating zero.
    char buf[3];
    // Iterating as unsigned char matters: a signed 0xff would be promoted to -1 and print as
    // ffffffff, cut to ff by the buffer only for some values.
    for (unsigned char c : s) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      out += buf;
    }
    return out;
  }

  std::vector<pbtest::gp::FileDescriptorProto> files_;
  std::unique_ptr<pbtest::Reference> reference_;
  script::LuaState vm_;
};

struct RoundTrip {
  const char* name;
  const char* type;
  // Also the expected result of decoding, so it must be written the way the decoder returns
  // values: enums by name, and 64-bit integers beyond 2^53 as decimal strings. A form the encoder
  // merely accepts would fail the second check.
  const char* lua;   // the table, as Lua
  const char* text;  // the same message, in the reference runtime's text format
};

TEST_F(PbCodec, EncodesAsTheReferenceAndDecodesBack) {
  // Values sit at the edges on purpose: 4294967295 is the largest uint32, -2147483648 the smallest
  // int32, and 9007199254740992 is 2^53, which is still returned as a number. Strings include zero
  // bytes and bytes that are not text. Map entries are listed in key order, with -1 before 5,
  // because Lua's own table order is unspecified and the encoder has to sort to match the
  // reference.
  const RoundTrip cases[] = {
      {"every scalar kind", "t.All",
       R"({i32 = -5, i64 = -9000000000, u32 = 4294967295, u64 = 9007199254740992, s32 = -2147483648,
           s64 = -3, f32 = 7, f64 = 8, sf32 = -9, sf64 = -10, fl = 1.5, db = -2.25, b = true,
           s = "h\0llo", by = "\255\0\1", color = "BLUE"})",
       R"(i32: -5 i64: -9000000000 u32: 4294967295 u64: 9007199254740992 s32: -2147483648
          s64: -3 f32: 7 f64: 8 sf32: -9 sf64: -10 fl: 1.5 db: -2.25 b: true
          s: "h\000llo" by: "\377\000\001" color: BLUE)"},
      {"64-bit extremes as decimal strings", "t.All",
       R"({i64 = "-9223372036854775808", u64 = "18446744073709551615", s64 = "9223372036854775807",
           f64 = "18446744073709551615", sf64 = "-9223372036854775808"})",
       R"(i64: -9223372036854775808 u64: 18446744073709551615 s64: 9223372036854775807
          f64: 18446744073709551615 sf64: -9223372036854775808)"},
      {"nested, repeated packed and unpacked", "t.All",
       R"({inner = {id = 1, name = "a"}, packed_ints = {1, -1, 300}, unpacked = {-1, 0, 1},
           items = {{id = 2}, {name = "b"}, {}}, names = {"x", "", "z"}, colors = {"GREEN", "RED"},
           ds = {0.5, -1}, child = {child = {i32 = 3}}})",
       R"(inner { id: 1 name: "a" } packed_ints: [1, -1, 300] unpacked: [-1, 0, 1]
          items { id: 2 } items { name: "b" } items { } names: ["x", "", "z"] colors: [GREEN, RED]
          ds: [0.5, -1] child { child { i32: 3 } })"},
      {"maps, keys in order", "t.All",
       R"({counts = {b = 2, a = 1, [""] = 0}, by_id = {[5] = {id = 5}, [-1] = {}, ["9007199254740993"] = {name = "big"}}})",
       R"(counts { key: "" value: 0 } counts { key: "a" value: 1 } counts { key: "b" value: 2 }
          by_id { key: -1 value { } } by_id { key: 5 value { id: 5 } }
          by_id { key: 9007199254740993 value { name: "big" } })"},
      {"oneof: a string member", "t.All", R"({text = ""})", R"(text: "")"},
      {"oneof: a message member", "t.All", R"({other = {id = 4}})", R"(other { id: 4 })"},
      {"explicit presence keeps a zero", "t.All", R"({maybe = 0})", R"(maybe: 0)"},
      {"proto2: group, required, packed and not", "t2.Old",
       R"({a = 7, r = "", p = {1, 2}, u = {3, 4}, e = "A", g = {x = 5}, flag = false})",
       R"(a: 7 r: "" p: [1, 2] u: [3, 4] e: A G { x: 5 } flag: false)"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // The text form is parsed by the reference runtime, so the expected bytes never come from the
    // codec under test.
    std::string reference = pbtest::Reference::Bytes(*reference_->FromText(c.type, c.text));
    vm_.DoString(std::string("value = ") + c.lua);
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(EvalString(vm_, std::string("return hex(pb.encode('") + c.type + "', value))"), Hex(reference));
    SetBytes("reference", reference);
    // Decodes the reference's bytes and not the codec's own output; otherwise an encoding error
    // could be undone by a matching decoding error and pass.
    EXPECT_TRUE(EvalBool(vm_, std::string("return same(pb.decode('") + c.type + "', reference), value)"));
  }
}

TEST_F(PbCodec, ImplicitZeroesAreNotWrittenAndAbsentFieldsNotDecoded) {
  // These proto3 fields have no presence of their own, so a zero value is the same as an absent
  // one and takes no bytes. RED counts because its number is 0. The optional field maybe differs:
  // its explicit zero is written, as the round-trip cases show.
  EXPECT_EQ(EvalString(vm_, R"(return hex(pb.encode("t.All",
      {i32 = 0, s = "", b = false, color = "RED", db = 0, packed_ints = {}, counts = {}})))"), "");
  EXPECT_TRUE(EvalBool(vm_, R"(return next(pb.decode("t.All", "")) == nil)"));
}

TEST_F(PbCodec, DefaultsOptionFillsAbsentFields) {
  // The option belongs to the machine and stays on for later decodes until it is switched off.
  vm_.DoString(R"(pb.option("defaults", true))");
  // Only i32 is on the wire. Absent scalars become zero values and repeated or map fields become
  // empty tables, but messages and oneof members stay nil, so a script can still tell that they
  // were not sent.
  EXPECT_TRUE(EvalBool(vm_, R"(
    local m = pb.decode("t.All", pb.encode("t.All", {i32 = 4}))
    return m.i32 == 4 and m.i64 == 0 and m.s == "" and m.b == false and m.color == "RED" and
      type(m.items) == "table" and #m.items == 0 and type(m.counts) == "table" and
      m.inner == nil and m.text == nil and m.other == nil)"));
  // Declared defaults win over zero values: a is 7 and e is B, while flag has none and becomes
  // false.
  EXPECT_TRUE(EvalBool(vm_, R"(
    local m = pb.decode("t2.Old", pb.encode("t2.Old", {r = "x"}))
    return m.a == 7 and m.e == "B" and m.flag == false and m.r == "x" and m.G == nil)"));
  // With the option off again, the same message decodes without a, so the earlier 7 was filled in
  // and not sent.
  vm_.DoString(R"(pb.option("defaults", false))");
  EXPECT_TRUE(EvalBool(vm_, R"(return pb.decode("t2.Old", pb.encode("t2.Old", {r = "x"})).a == nil)"));
}

TEST_F(PbCodec, DecodeFollowsTheWireRules) {
  // Each: bytes built by the reference or by hand, and what the decoded table must show.
  struct Case {
    const char* name;
    // A plain literal converts to a string only up to its first zero byte, which is why the map
    // entry case states a length of 3.
    std::string bytes;
    // A Lua expression over the decoded table m; it may also use the global bytes, as the unnamed
    // enum case does to check that encoding gives the input back.
    const char* check;
  };
  // Encodings of t.All may be joined with +: protobuf reads concatenated messages as one merged
  // message, which is how the oneof and merge cases are built.
  auto ref = [&](const char* text) { return pbtest::Reference::Bytes(*reference_->FromText("t.All", text)); };
  const Case cases[] = {
      {"unknown fields are skipped", "\xc8\x3e\x05" "\x08\x02" "\xd2\x3e\x01x" "\xdb\x3e\x08\x01\xdc\x3e",
       "m.i32 == 2 and next(m, next(m)) == nil"},
      {"a packed run for an unpacked field, and single values for a packed one",
       "\x9a\x01\x02\x01\x02" "\x90\x01\x07" "\x90\x01\x08", "same(m.unpacked, {-1, 1}) and same(m.packed_ints, {7, 8})"},
      {"the last oneof member wins", ref("text: \"a\"") + ref("other { id: 1 }"), "m.text == nil and m.other.id == 1"},
      {"a message seen twice is merged", ref("inner { id: 1 }") + ref("inner { name: \"n\" }"),
       "m.inner.id == 1 and m.inner.name == 'n'"},
      {"an enum number without a name stays a number, and goes back", "\x80\x01\x09",
       "m.color == 9 and pb.encode('t.All', m) == bytes"},
      {"64-bit values past 2^53 are decimal strings", ref("i64: 9007199254740993 u64: 18446744073709551615"),
       "m.i64 == '9007199254740993' and m.u64 == '18446744073709551615'"},
      {"a map entry without key or value gets their defaults", std::string("\xaa\x01\x00", 3) + "\xb2\x01\x02\x08\x07",
       "m.counts[''] == 0 and same(m.by_id[7], {})"},
      {"a field with the wrong wire type is skipped", "\x0d\x01\x02\x03\x04" "\x10\x05", "m.i32 == nil and m.i64 == 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBytes("bytes", c.bytes);
    // The check runs in the same chunk as the decode so that it can see the local m.
    EXPECT_TRUE(EvalBool(vm_, std::string("local m = pb.decode('t.All', bytes) return ") + c.check));
  }
}

// The outermost message counts as the first level, so Nested(1) is empty and Nested(100) wraps 99
// times. Built from the inside out: Nested(2) is the tag and a zero length, 3 bytes, and Nested(3)
// puts a tag and length 3 in front of those, 6 bytes.
std::string Nested(int depth) {
  // `depth` messages, each the child (field 28) of the one around it.
  std::string bytes;
  for (int i = 1; i < depth; ++i) {
    std::string len;
    // Writes the length as a varint, seven bits at a time from the low end, with the high bit set
    // while more follow. For 300 that is 0xac, then 0x02. The exit test comes after the push so
    // that a length of 0 still writes its one byte. Deep nesting passes 127 bytes, so the second
    // byte is needed.
    for (size_t n = bytes.size();; n >>= 7) {
      len.push_back(static_cast<char>(n >= 0x80 ? (n & 0x7f) | 0x80 : n));
      if (n < 0x80) break;
    }
    // The tag for field 28 with a length-delimited value is 28 * 8 + 2 = 226, which as a varint
    // takes the two bytes 0xe2 0x01.
    bytes = "\xe2\x01" + len + bytes;
  }
  return bytes;
}

TEST_F(PbCodec, BadInputIsAScriptErrorNamingTypeAndField) {
  struct Case {
    const char* code;
    // A part of the error text, so cases can leave out the leading type name or a trailing detail.
    const char* error;
  };
  // The doubled backslashes leave decimal escapes for Lua to read, so '\\8' reaches the decoder as
  // the byte 8. Limits are probed one step past the edge: 2^31 for int32 and 2^64 for uint64. Keys
  // 5 and '5' clash because both stand for the same int64. The self-containing table would recurse
  // without end if the encoder did not limit depth. Cutting one byte off 'hello' leaves a declared
  // length of 5 with 4 bytes to read.
  const Case cases[] = {
      {"pb.encode('t.Nope', {})", "pb.encode: unknown message type 't.Nope'"},
      {"pb.decode('t.Nope', '')", "pb.decode: unknown message type 't.Nope'"},
      {"pb.encode('t.All', {zzz = 1})", "pb.encode t.All: zzz: unknown field"},
      {"pb.encode('t.All', {items = {{id = 1}, {id = 2, bogus = 1}}})", "pb.encode t.All: items[2].bogus: unknown field"},
      {"pb.encode('t.All', {[1] = 5})", "pb.encode t.All: unknown field: key number 1"},
      {"pb.encode('t.All', {i32 = 'x'})", "pb.encode t.All: i32: integer expected, got string \"x\""},
      {"pb.encode('t.All', {i32 = 1.5})", "i32: integer expected, got number 1.5"},
      {"pb.encode('t.All', {i32 = 2^31})", "i32: number 2147483648 out of range for int32"},
      {"pb.encode('t.All', {u32 = -1})", "u32: number -1 out of range for uint32"},
      {"pb.encode('t.All', {u64 = '18446744073709551616'})", "out of range for uint64"},
      {"pb.encode('t.All', {i64 = '12abc'})", "i64: decimal integer expected"},
      {"pb.encode('t.All', {s = 5})", "s: string expected, got number 5"},
      {"pb.encode('t.All', {b = 1})", "b: boolean expected, got number 1"},
      {"pb.encode('t.All', {inner = 'x'})", "inner: table (t.Inner) expected, got string"},
      {"pb.encode('t.All', {names = 'x'})", "names: table (a sequence) expected"},
      {"pb.encode('t.All', {names = {'a', 2}})", "names[2]: string expected, got number 2"},
      {"pb.encode('t.All', {counts = {a = 'x'}})", "counts[\"a\"]: integer expected, got string"},
      {"pb.encode('t.All', {counts = {[1] = 1}})", "string key expected, got number 1"},
      {"pb.encode('t.All', {by_id = {[5] = {}, ['5'] = {}}})", "by_id: map key 5 given twice"},
      {"pb.encode('t.All', {color = 'PURPLE'})", "color: unknown value \"PURPLE\" of enum t.Color"},
      {"pb.encode('t.All', {color = 2^31})", "color: number 2147483648 out of range for enum"},
      {"pb.encode('t.All', {text = 'a', other = {}})", "more than one field of oneof 'choice' set"},
      {"pb.encode('t2.Old', {a = 1})", "pb.encode t2.Old: r: missing required field"},
      {"pb.decode('t2.Old', '\\8\\1')", "pb.decode t2.Old: r: missing required field"},
      {"local t = {} t.child = t pb.encode('t.All', t)", "child.child: nesting deeper than 100"},
      {"pb.decode('t.All', string.sub(pb.encode('t.All', {s = 'hello'}), 1, -2))", "pb.decode t.All: s: length 5 past the end (4 bytes left)"},
      {"pb.decode('t.All', '\\122\\255\\255\\255\\255\\7')", "by: length 2147483647 past the end (0 bytes left)"},
      {"pb.decode('t.All', '\\8')", "truncated input"},
      {"pb.decode('t.All', '\\8\\255\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1')", "malformed varint"},
      {"pb.decode('t.All', '\\226\\1\\3\\8')", "child: length 3 past the end (1 bytes left)"},
      {"pb.decode('t.All', '\\226\\1\\1\\8')", "child.i32: truncated input"},
      {"pb.decode('t.All', '\\15')", "bad wire type 7"},
      {"pb.decode('t.All', '\\0')", "bad field number 0"},
      {"pb.decode('t.All', '\\203\\1\\8\\1')", "truncated input: group"},
      {"pb.decode('t.All', '\\204\\1')", "unexpected end of group 25"},
      {"pb.decode('t.All', tooDeep)", "pb.decode t.All: ...child.child"},  // a long path keeps its inner end
      {"pb.option('colour', true)", "unknown option 'colour'"},
  };
  // One level more than the decoder accepts; the case that uses this global expects an error with
  // a shortened path.
  SetBytes("tooDeep", Nested(101));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string error = ScriptError(vm_, c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // At the limit itself the nesting is accepted.
  SetBytes("deepest", Nested(100));
  // Together with the 101-level case this pins the limit exactly: 100 levels, counting the
  // outermost message.
  EXPECT_TRUE(EvalBool(vm_, "return type(pb.decode('t.All', deepest).child) == 'table'"));
}

TEST_F(PbCodec, IntrospectionDescribesTypesAndFields) {
  // A leading dot, as descriptors write full names, is accepted and dropped from the returned
  // name.
  EXPECT_EQ(EvalString(vm_, "local n, k = pb.type('.t.All') return n .. ' ' .. k"), "t.All message");
  EXPECT_EQ(EvalString(vm_, "local n, k = pb.type('t.Color') return n .. ' ' .. k"), "t.Color enum");
  // An unknown type is an ordinary answer here, nil, unlike in encode and decode, where it raises
  // an error.
  EXPECT_TRUE(EvalBool(vm_, "return pb.type('t.Nope') == nil and pb.fields('t.Nope') == nil"));
  // Fields come in schema order, so the first is i32, while the rest are looked up by name. A map
  // reports the type map and not the repeated entry message that carries it on the wire.
  EXPECT_TRUE(EvalBool(vm_, R"(
    local f = pb.fields("t.All")
    local byName = {}
    for _, x in ipairs(f) do byName[x.name] = x end
    return #f == 29 and f[1].name == "i32" and f[1].number == 1 and f[1].type == "int32" and
      byName.items.label == "repeated" and byName.items.type_name == "t.Inner" and
      byName.counts.type == "map" and byName.text.oneof == "choice" and byName.packed_ints.packed and
      byName.color.type == "enum" and byName.color.type_name == "t.Color")"));
  // For an enum the same call lists its values. Lua counts from 1, so BLUE, number 2, is the third
  // entry.
  EXPECT_TRUE(EvalBool(vm_, R"(
    local v = pb.fields("t.Color")
    return #v == 3 and v[3].name == "BLUE" and v[3].number == 2)"));
}

}  // namespace
