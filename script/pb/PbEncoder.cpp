/*
 * Writes Lua tables as protobuf wire bytes, appended to the buffer out_. Message walks the fields
 * of the type rather than the keys of the table, and Field sends each value on to Map, Value or
 * Scalar followed by Write. Scalar checks and converts before the value's bytes are written, so a
 * wrong Lua type becomes a PbError, to which the outer levels add the path. Nested lengths are not
 * known in advance: BeginLength keeps one byte and EndLength fills it in, so the two must be
 * paired, inner before outer.
 */
#include "script/pb/PbEncoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include <google/protobuf/descriptor.h>

namespace script::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

// Describes a value for error messages. The type is tested first because lua_tolstring would turn
// a number into a string in place. Strings are cut to 40 bytes to keep messages short, and 17
// digits tell any two doubles apart.
std::string Describe(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "number %.17g", lua_tonumber(L, index));
      return buf;
    }
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return "string \"" + std::string(s, std::min<size_t>(n, 40)) + (n > 40 ? "...\"" : "\"");
    }
    default:
      return luaL_typename(L, index);
  }
}

// Being noreturn lets Integer end with this call and no return value.
[[noreturn]] void Expected(lua_State* L, int index, const char* what) {
  throw PbError(std::string(what) + " expected, got " + Describe(L, index));
}

const char* TypeName(int type) { return FD::TypeName(static_cast<FD::Type>(type)); }

// An integer of the field's range, from a number or, for 64-bit fields, a decimal string.
template <class T>
T Integer(lua_State* L, int index, int type) {
  // The range is tested before the cast, because casting a double outside T's range is undefined.
  // NaN fails both comparisons and so never reaches the cast.
  if (lua_type(L, index) == LUA_TNUMBER) {
    double v = lua_tonumber(L, index);
    // The range as doubles: [-2^63, 2^63) for int64, [0, 2^32) for uint32, and so on.
    constexpr double top = 2.0 * static_cast<double>(T(1) << (std::numeric_limits<T>::digits - 1));
    // `top` is built by doubling 2^(digits - 1), since 2^digits itself does not fit in T. It is an
    // exclusive bound: the largest int64, 2^63 - 1, has no exact double.
    constexpr double lo = std::is_signed_v<T> ? -top : 0.0;
    if (v >= lo && v < top) {
      const T i = static_cast<T>(v);
      // A fraction is lost in the cast and shows up here: 1.5 becomes 1, which differs from 1.5.
      if (static_cast<double>(i) == v) return i;
      Expected(L, index, "integer");
    }
    // Chooses the message for values outside the range: 1e20 for an int64 is out of range, whereas
    // infinity or -0.5 for a uint32 is no integer at all.
    if (v != v || std::isinf(v) || v != std::trunc(v)) Expected(L, index, "integer");
    throw PbError(Describe(L, index) + " out of range for " + TypeName(type));
  }
  // Strings are for 64-bit fields alone, matching the decoder, which gives integers beyond 2^53 as
  // strings.
  if constexpr (sizeof(T) == 8) {
    if (lua_type(L, index) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      T v{};
      auto [end, ec] = std::from_chars(s, s + n, v);
      if (ec == std::errc::result_out_of_range)
        throw PbError(Describe(L, index) + " out of range for " + TypeName(type));
      // The whole string must be used up, so "12x", " 12" and an empty string are refused, as is
      // "-1" for an unsigned field.
      if (ec != std::errc() || end != s + n || n == 0) Expected(L, index, "decimal integer");
      return v;
    }
  }
  Expected(L, index, "integer");
}

// Maps small magnitudes to small varints: 0, -1, 1, -2 become 0, 1, 2, 3. For a negative v, v >>
// 63 is all ones and flips the shifted bits.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

// A map key as it sorts: integers by value, strings bytewise, false before true.
using MapKey = std::variant<int64_t, uint64_t, std::string_view>;

}  // namespace

void PbEncoder::Tag(int number, WireType wire) {
  // The field number sits above the three bits of the wire type: number 3 as a varint gives 3 << 3
  // = 24.
  Varint((static_cast<uint64_t>(number) << 3) | static_cast<uint64_t>(wire));
}

// Makes room for n more bytes and returns the write position. Doubling keeps the cost of repeated
// appends low. The old block is freed here, so a pointer into the buffer must not be kept across a
// call that may grow it; positions are kept as offsets instead.
char* PbEncoder::Buffer::Grow(size_t n) {
  size_t capacity = std::max<size_t>({capacity_ * 2, size_ + n, 256});
  auto bigger = std::make_unique<char[]>(capacity);
  if (size_) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
  return data_.get() + size_;
}

void PbEncoder::Varint(uint64_t v) {
  // Ten bytes are the most a 64-bit value needs, so the loop needs no further checks. Just the n
  // bytes written are added to the size.
  char* p = out_.Room(10);
  size_t n = 0;
  while (v >= 0x80) {
    // The cast keeps the low eight bits: 300 is written as AC, then 02.
    p[n++] = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  p[n++] = static_cast<char>(v);
  out_.size_ += n;
}

void PbEncoder::Bytes(const char* p, size_t n) {
  if (n) std::memcpy(out_.Room(n), p, n);
  out_.size_ += n;
}

size_t PbEncoder::BeginLength() {
  *out_.Room(1) = '\0';
  // Returns the offset where the body starts; the byte kept for the length is the one before it.
  return ++out_.size_;
}

// Closes the part opened by BeginLength at `start`. An outer start lies before an inner one, so
// moving an inner body leaves it valid.
void PbEncoder::EndLength(size_t start) {
  const size_t len = out_.size_ - start;
  if (len > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw PbError("message larger than 2 GB");
  if (len < 0x80) {
    out_.data_[start - 1] = static_cast<char>(len);
    return;
  }
  // The length takes more than the one byte kept for it: move the body up.
  char buf[10];
  // A body of 300 bytes needs a two-byte length, AC 02: it moves up by one, and the length fills
  // the kept byte and the gap.
  size_t n = 0;
  for (uint64_t v = len;; v >>= 7) {
    buf[n++] = static_cast<char>(v >= 0x80 ? (v & 0x7f) | 0x80 : v);
    if (v < 0x80) break;
  }
  out_.Room(n - 1);
  // Taken after Room, which may have moved the buffer to a new block.
  char* body = out_.data_.get() + start;
  // The old and new places of the body overlap, so memmove is needed, and it must run before the
  // length is copied over the body's first bytes.
  std::memmove(body + n - 1, body, len);
  std::memcpy(body - 1, buf, n);
  out_.size_ += n - 1;
}

// Writes the table at `index`, which must be absolute, without any tag or length of its own; those
// are the caller's. Fields go out in the order of m.fields, so the order of keys in the Lua table
// does not affect them.
void PbEncoder::Message(const MessageInfo& m, int index, int depth) {
  if (depth > kMaxDepth) throw PbError("nesting deeper than " + std::to_string(kMaxDepth));
  if (!lua_checkstack(L_, 8)) throw PbError("Lua stack overflow");
  // Holds, per oneof, the name of the member already found. Up to eight oneofs fit in this array
  // without a heap allocation; the vector is sized for larger types alone.
  const char* oneofSeen[8] = {};
  std::vector<const char*> moreOneofs(m.oneofs.size() > 8 ? m.oneofs.size() : 0);
  const char** seen = m.oneofs.size() > 8 ? moreOneofs.data() : oneofSeen;
  int found = 0;
  for (const FieldInfo& f : m.fields) {
    names_.Push(f);
    lua_rawget(L_, index);
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      if (f.required) {
        PbError e("missing required field");
        e.Prepend(f.name);
        throw e;
      }
      continue;
    }
    // Counts the table's keys that are fields. The count is compared with all keys below, which
    // avoids a name lookup per key when nothing is wrong.
    ++found;
    try {
      if (f.oneof >= 0) {
        const char*& other = seen[f.oneof];
        if (other)
          throw PbError("more than one field of oneof '" + m.d->oneof_decl(f.oneof)->name() + "' set ('" +
                        other + "' and '" + f.name + "')");
        other = f.name.c_str();
      }
      Field(f, lua_gettop(L_), depth);
    } catch (PbError& e) {
      e.Prepend(f.name);
      throw;
    }
    lua_pop(L_, 1);
  }
  // Every key must be a field: count them, and name the first stranger.
  int keys = 0;
  lua_pushnil(L_);
  while (lua_next(L_, index)) {
    ++keys;
    // Pops the value and leaves the key, which lua_next needs to go on.
    lua_pop(L_, 1);
  }
  if (keys == found) return;
  lua_pushnil(L_);
  while (lua_next(L_, index)) {
    lua_pop(L_, 1);
    // Checked before lua_tolstring, which would convert a number key in place and confuse
    // lua_next.
    if (lua_type(L_, -1) != LUA_TSTRING) {
      std::string key = Describe(L_, -1);
      lua_pop(L_, 1);
      throw PbError("unknown field: key " + key);
    }
    size_t n = 0;
    const char* s = lua_tolstring(L_, -1, &n);
    std::string name(s, n);
    // The first key that the descriptor does not know is the one reported.
    if (!m.d->FindFieldByName(name)) {
      lua_pop(L_, 1);
      PbError e("unknown field");
      e.Prepend(name);
      throw e;
    }
  }
  throw PbError("unknown field");  // not reached: the counts differ only for a stranger
}

void PbEncoder::Field(const FieldInfo& f, int index, int depth) {
  if (f.map) return Map(f, index, depth);
  if (!f.repeated) {
    if (f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP) return Value(f, index, depth);
    uint64_t bits = 0;
    const char* bytes = nullptr;
    size_t size = 0;
    Scalar(f, index, bits, bytes, size);
    // Without presence, a zero or empty value is left out, since a reader takes absence as the
    // default. A double of -0.0 has its sign bit set, so its bits are not 0 and it is written.
    if (!f.presence && bits == 0 && size == 0) return;
    Tag(f.number, f.wire);
    return Write(f, bits, bytes, size);
  }
  if (lua_type(L_, index) != LUA_TTABLE) Expected(L_, index, "table (a sequence)");
  const int n = static_cast<int>(lua_objlen(L_, index));
  // An empty list writes nothing, not even an empty packed run.
  if (n == 0) return;
  const bool packed = f.packed;
  size_t start = 0;
  if (packed) {
    // A packed list has one tag and one length for all values: 1, 2, 300 become the body 01 02 AC
    // 02 with length 4.
    Tag(f.number, WireType::Length);
    start = BeginLength();
  }
  for (int i = 1; i <= n; ++i) {
    // A nil inside the counted range is not skipped: it fails the type check of Value or Scalar,
    // and the error names its position.
    lua_rawgeti(L_, index, i);
    try {
      const int v = lua_gettop(L_);
      if (f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP) {
        Value(f, v, depth);
      } else {
        uint64_t bits = 0;
        const char* bytes = nullptr;
        size_t size = 0;
        Scalar(f, v, bits, bytes, size);
        if (!packed) Tag(f.number, f.wire);
        Write(f, bits, bytes, size);
      }
    } catch (PbError& e) {
      e.Prepend("[" + std::to_string(i) + "]");
      throw;
    }
    lua_pop(L_, 1);
  }
  if (packed) EndLength(start);
}

// Writes each pair as a small nested message holding key and value. The keys are collected and
// sorted first, because lua_next has no fixed order; equal maps thus give their entries in the
// same order.
void PbEncoder::Map(const FieldInfo& f, int index, int depth) {
  if (lua_type(L_, index) != LUA_TTABLE) Expected(L_, index, "table (a map)");
  const MessageInfo& entry = schema_.Message(f);
  const FieldInfo& key = entry.fields[0];
  const FieldInfo& value = entry.fields[1];
  // Keys in order, each with the Lua key it came from (kept alive by the table).
  struct Item {
    MapKey sort;
    int luaType;
    double number;
    const char* text;
    size_t size;
  };
  std::vector<Item> items;
  lua_pushnil(L_);
  while (lua_next(L_, index)) {
    // The value is fetched again by key after sorting, so just the key is needed now.
    lua_pop(L_, 1);
    Item it{};
    it.luaType = lua_type(L_, -1);
    try {
      if (key.type == FD::TYPE_BOOL) {
        if (it.luaType != LUA_TBOOLEAN) Expected(L_, -1, "boolean key");
        it.sort = static_cast<int64_t>(lua_toboolean(L_, -1));
      } else if (key.type == FD::TYPE_STRING) {
        if (it.luaType != LUA_TSTRING) Expected(L_, -1, "string key");
        it.text = lua_tolstring(L_, -1, &it.size);
        it.sort = std::string_view(it.text, it.size);
      } else if (key.type == FD::TYPE_UINT32 || key.type == FD::TYPE_FIXED32 || key.type == FD::TYPE_UINT64 ||
                 key.type == FD::TYPE_FIXED64) {
        it.sort = Integer<uint64_t>(L_, -1, key.type);
      } else {
        // Signed 32-bit keys are widened for sorting alone; Scalar checks their real range when
        // the entry is written.
        it.sort = Integer<int64_t>(L_, -1, key.type);
      }
    } catch (PbError& e) {
      lua_pop(L_, 1);
      e.Prepend("[" + Describe(L_, -1) + "]");
      throw;
    }
    if (it.luaType == LUA_TNUMBER) it.number = lua_tonumber(L_, -1);
    // Asked for strings only, so a number key is not converted while lua_next still depends on it.
    if (it.luaType == LUA_TSTRING) it.text = lua_tolstring(L_, -1, &it.size);
    items.push_back(it);
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.sort < b.sort; });
  // A 64-bit key may come as a number and as a string of the same value.
  auto twice = std::adjacent_find(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.sort == b.sort; });
  if (twice != items.end()) {
    const std::string key = twice->luaType == LUA_TSTRING ? std::string(twice->text, twice->size)
                                                           : std::to_string(std::get<int64_t>(twice->sort));
    throw PbError("map key " + key + " given twice");
  }
  for (const Item& it : items) {
    if (it.luaType == LUA_TNUMBER)
      lua_pushnumber(L_, it.number);
    else if (it.luaType == LUA_TSTRING)
      lua_pushlstring(L_, it.text, it.size);
    else
      lua_pushboolean(L_, std::get<int64_t>(it.sort) != 0);
    const int k = lua_gettop(L_);
    // Looks up a copy of the key, so the key itself stays at k for Scalar and for the error path,
    // with its value above it at k + 1.
    lua_pushvalue(L_, k);
    lua_rawget(L_, index);
    const int v = k + 1;
    try {
      Tag(f.number, WireType::Length);
      size_t start = BeginLength();
      uint64_t bits = 0;
      const char* bytes = nullptr;
      size_t size = 0;
      Scalar(key, k, bits, bytes, size);
      // Both parts of an entry are written even when zero or empty, unlike single fields in Field.
      Tag(key.number, key.wire);
      Write(key, bits, bytes, size);
      if (value.type == FD::TYPE_MESSAGE) {
        Value(value, v, depth);
      } else {
        Scalar(value, v, bits, bytes, size);
        Tag(value.number, value.wire);
        Write(value, bits, bytes, size);
      }
      EndLength(start);
    } catch (PbError& e) {
      // Describe starts a number with "number ", seven characters that are dropped here, so key 5
      // appears as [5].
      std::string seg = it.luaType == LUA_TSTRING ? "[\"" + std::string(it.text, it.size) + "\"]"
                                                  : "[" + Describe(L_, k).substr(it.luaType == LUA_TNUMBER ? 7 : 0) + "]";
      e.Prepend(seg);
      throw;
    }
    lua_pop(L_, 2);
  }
}

void PbEncoder::Value(const FieldInfo& f, int index, int depth) {
  if (lua_type(L_, index) != LUA_TTABLE) Expected(L_, index, ("table (" + std::string(f.messageType->full_name()) + ")").c_str());
  const MessageInfo& sub = schema_.Message(f);
  // A group is framed by a start and an end tag with the same number, so no length has to be
  // filled in afterwards.
  if (f.type == FD::TYPE_GROUP) {
    Tag(f.number, WireType::StartGroup);
    Message(sub, index, depth + 1);
    Tag(f.number, WireType::EndGroup);
    return;
  }
  Tag(f.number, WireType::Length);
  size_t start = BeginLength();
  Message(sub, index, depth + 1);
  EndLength(start);
}

// Checks the Lua value and converts it without writing: numbers, booleans and enums go into
// `bits`, strings into `bytes` and `size`. `bytes` points into Lua's own string, so the value must
// stay on the stack until Write has copied it.
void PbEncoder::Scalar(const FieldInfo& f, int index, uint64_t& bits, const char*& bytes, size_t& size) {
  bits = 0;
  size = 0;
  switch (f.type) {
    case FD::TYPE_INT32:
      // Sign-extended to 64 bits, as the wire format wants, so -1 takes ten bytes as a varint.
      bits = static_cast<uint64_t>(static_cast<int64_t>(Integer<int32_t>(L_, index, f.type)));
      return;
    case FD::TYPE_SFIXED32:
      bits = static_cast<uint32_t>(Integer<int32_t>(L_, index, f.type));
      return;
    case FD::TYPE_SINT32: {
      int32_t v = Integer<int32_t>(L_, index, f.type);
      // Zigzag in 32 bits, which keeps the varint to five bytes at most: -1 gives 0xfffffffe ^
      // 0xffffffff = 1.
      bits = static_cast<uint32_t>((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
      return;
    }
    case FD::TYPE_UINT32:
    case FD::TYPE_FIXED32:
      bits = Integer<uint32_t>(L_, index, f.type);
      return;
    case FD::TYPE_INT64:
    case FD::TYPE_SFIXED64:
      bits = static_cast<uint64_t>(Integer<int64_t>(L_, index, f.type));
      return;
    case FD::TYPE_SINT64:
      bits = ZigZag(Integer<int64_t>(L_, index, f.type));
      return;
    case FD::TYPE_UINT64:
    case FD::TYPE_FIXED64:
      bits = Integer<uint64_t>(L_, index, f.type);
      return;
    case FD::TYPE_DOUBLE: {
      if (lua_type(L_, index) != LUA_TNUMBER) Expected(L_, index, "number");
      double v = lua_tonumber(L_, index);
      std::memcpy(&bits, &v, sizeof v);
      return;
    }
    case FD::TYPE_FLOAT: {
      if (lua_type(L_, index) != LUA_TNUMBER) Expected(L_, index, "number");
      double d = lua_tonumber(L_, index);
      // Casting a finite double outside float's range is undefined, so it becomes an infinity of
      // the same sign: 1e39 gives +inf. NaN and infinities take the plain cast.
      float v = std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()
                    ? std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d > 0 ? 1 : -1))
                    : static_cast<float>(d);
      uint32_t b = 0;
      std::memcpy(&b, &v, sizeof v);
      bits = b;
      return;
    }
    case FD::TYPE_BOOL:
      // Lua's truthiness is not used: 1 or "true" is refused for a bool field.
      if (lua_type(L_, index) != LUA_TBOOLEAN) Expected(L_, index, "boolean");
      bits = lua_toboolean(L_, index) ? 1 : 0;
      return;
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES:
      // A number is refused here, because lua_tolstring would quietly turn it into text.
      if (lua_type(L_, index) != LUA_TSTRING) Expected(L_, index, "string");
      bytes = lua_tolstring(L_, index, &size);
      return;
    case FD::TYPE_ENUM: {
      int32_t number = 0;
      if (lua_type(L_, index) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L_, index, &n);
        const gp::EnumValueDescriptor* v = f.enumType->FindValueByName(std::string(s, n));
        if (!v) throw PbError("unknown value \"" + std::string(s, n) + "\" of enum " + f.enumType->full_name());
        number = v->number();
      } else if (lua_type(L_, index) == LUA_TNUMBER) {
        // Any number, named or not: decode gives unnamed ones as numbers, and they go back.
        number = Integer<int32_t>(L_, index, f.type);
      } else {
        Expected(L_, index, "enum name or number");
      }
      // Negative enum numbers are sign-extended like int32, which the decoder's cast to int32
      // undoes.
      bits = static_cast<uint64_t>(static_cast<int64_t>(number));
      return;
    }
    default:
      throw PbError(std::string("cannot write a field of type ") + TypeName(f.type));
  }
}

// Writes a value prepared by Scalar, without its tag, so packed runs and tagged fields can share
// it.
void PbEncoder::Write(const FieldInfo& f, uint64_t bits, const char* bytes, size_t size) {
  switch (f.wire) {
    case WireType::Varint:
      return Varint(bits);
    case WireType::Fixed32:
    case WireType::Fixed64: {
      const size_t n = f.wire == WireType::Fixed32 ? 4 : 8;
      char* p = out_.Room(n);
      // Lowest byte first on any host, matching the decoder's Fixed.
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>(bits >> (8 * i));
      out_.size_ += n;
      return;
    }
    case WireType::Length:
      if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw PbError("value larger than 2 GB");
      Varint(size);
      Bytes(bytes, size);
      return;
    default:
      throw PbError("cannot write this wire type");
  }
}

}  // namespace script::pb
