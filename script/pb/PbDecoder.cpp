/*
 * Turns protobuf wire bytes into Lua tables in one forward pass. The readers share the cursor p_
 * and move it past what they consume, while the end of the current message is passed down as an
 * argument, so a nested message with a length cannot read beyond its own bytes. Decode makes the
 * root table, Message reads tags and sends known fields to Field and others to Skip, and Done
 * closes the message. Table indexes passed between methods must be absolute, because values are
 * pushed between their uses. A PbError gathers the path to the bad field on its way out.
 */
#include "script/pb/PbDecoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>

#include <google/protobuf/descriptor.h>

namespace script::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

// Integers beyond 2^53 in magnitude become decimal strings, because a double could round them:
// 9007199254740992 is pushed as a number, 9007199254740993 as a string. PbEncoder takes both forms
// back for 64-bit fields.
template <class T>
void PushInteger(lua_State* L, T v) {
  constexpr T kExact = T(1) << 53;  // integers up to 2^53 are exact numbers
  if (v <= kExact && (std::is_unsigned_v<T> || v >= -kExact)) {
    lua_pushnumber(L, static_cast<double>(v));
    return;
  }
  // The longest 64-bit value takes 20 characters, sign included. to_chars writes no terminator, so
  // Lua gets the length.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  lua_pushlstring(L, buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace

// Gathers seven bits per byte, lowest group first, until a byte without the high bit: AC 02 gives
// 0x2c + (2 << 7) = 300. The tenth byte lands at shift 63, so just its lowest bit counts.
uint64_t PbDecoder::Varint(const char* end) {
  uint64_t v = 0;
  for (int shift = 0; shift < 70; shift += 7) {
    if (p_ >= end) throw PbError("truncated input: a varint runs past the end");
    const auto b = static_cast<uint8_t>(*p_++);
    if (shift < 64) v |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  throw PbError("malformed varint: longer than 10 bytes");
}

// Puts the bytes together lowest first, whatever the host's byte order. The result is
// zero-extended, so callers cast it to the signed or floating type they need.
uint64_t PbDecoder::Fixed(const char* end, int bytes) {
  if (end - p_ < bytes) throw PbError("truncated input: a fixed-size value runs past the end");
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(p_[i])) << (8 * i);
  p_ += bytes;
  return v;
}

// Reads a length prefix and returns where its body stops, leaving p_ at the start of the body.
const char* PbDecoder::Length(const char* end) {
  const uint64_t len = Varint(end);
  // Compared as a number before any pointer is formed, so a length near 2^64 cannot wrap p_ + len
  // around.
  if (len > static_cast<uint64_t>(end - p_))
    throw PbError("length " + std::to_string(len) + " past the end (" + std::to_string(end - p_) + " bytes left)");
  return p_ + len;
}

void PbDecoder::Decode(const MessageInfo& m, std::string_view bytes) {
  p_ = bytes.data();
  // keysHint comes from the last message of this type and merely presizes the table.
  lua_createtable(L_, 0, m.keysHint);
  Message(m, lua_gettop(L_), bytes.data() + bytes.size(), 1);
}

void PbDecoder::SubMessage(const FieldInfo& f, int index, const char* end, int depth) {
  const MessageInfo& sub = schema_.Message(f);
  if (index == 0) {
    lua_createtable(L_, 0, sub.keysHint);
    index = lua_gettop(L_);
  }
  // A group has no length: it runs inside the parent's bytes until an end tag with its own number.
  // For the other form, Length has moved p_ past the prefix by the time Message starts.
  if (f.type == FD::TYPE_GROUP)
    Message(sub, index, end, depth + 1, f.number);
  else
    Message(sub, index, Length(end), depth + 1);
}

void PbDecoder::Message(const MessageInfo& m, int index, const char* end, int depth, int group) {
  if (depth > kMaxDepth) throw PbError("nesting deeper than " + std::to_string(kMaxDepth));
  // Each nesting level reserves its own slots, since the tables of the outer levels stay on the
  // stack while inner ones are read.
  if (!lua_checkstack(L_, 8)) throw PbError("Lua stack overflow");
  int fields = 0;
  while (p_ < end) {
    const uint64_t tag = Varint(end);
    const uint64_t number = tag >> 3;
    const auto wire = static_cast<WireType>(tag & 7);
    if (number == 0 || number > 536870911) throw PbError("bad field number " + std::to_string(number));
    if (wire == WireType::EndGroup) {
      // Outside a group `group` is -1, which no field number equals, so a stray end tag is refused
      // here too.
      if (static_cast<int>(number) != group) throw PbError("unexpected end of group " + std::to_string(number));
      return Done(m, index, fields);
    }
    const FieldInfo* f = m.Find(static_cast<int>(number));
    // A packable field is accepted both as single values and as a packed run, whichever way the
    // schema declares it.
    if (f && (wire == f->wire || (f->packable && wire == WireType::Length))) {
      ++fields;
      try {
        Field(m, *f, wire, index, end, depth);
      } catch (PbError& e) {
        // Each level puts its own name in front while the error passes through, so the full path
        // is built from the inside out.
        e.Prepend(f->name);
        throw;
      }
    } else {
      // Unknown, or known with another wire type: skipped, as the reference runtime does.
      Skip(wire, static_cast<int>(number), end, depth);
    }
  }
  if (group >= 0) throw PbError("truncated input: group " + std::to_string(group) + " has no end");
  Done(m, index, fields);
}

void PbDecoder::Done(const MessageInfo& m, int index, int fields) {
  // `fields` counts occurrences, and an unpacked list adds one per element, so the hint is capped
  // at the number of declared fields.
  m.keysHint = std::min(fields, static_cast<int>(m.fields.size()));
  // Must come before FillDefaults, which would fill a missing required scalar and hide its
  // absence.
  if (m.hasRequired) CheckRequired(m, index);
  if (schema_.defaults) FillDefaults(m, index);
}

void PbDecoder::Field(const MessageInfo& m, const FieldInfo& f, WireType wire, int index, const char* end,
                      int depth) {
  if (f.map) return MapEntry(f, index, end, depth);
  if (f.repeated) {
    Container(f, index);
    const int list = lua_gettop(L_);
    // New elements go after those already read, because one list may arrive in several pieces with
    // other fields between them.
    const int n = static_cast<int>(lua_objlen(L_, list));
    try {
      if (f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP) {
        SubMessage(f, 0, end, depth);
        lua_rawseti(L_, list, n + 1);
      } else if (wire != f.wire) {  // a packed run: the caller let only that through
        Packed(f, list, Length(end));
      } else {
        Scalar(f, end);
        lua_rawseti(L_, list, n + 1);
      }
    } catch (PbError& e) {
      e.Prepend("[" + std::to_string(n + 1) + "]");
      throw;
    }
    lua_pop(L_, 1);
    return;
  }
  // The key is pushed first and stays below the value, which is the order lua_rawset expects at
  // the end.
  names_.Push(f);
  if (f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP) {
    // A message seen twice is merged into the first.
    lua_pushvalue(L_, -1);
    lua_rawget(L_, index);
    if (lua_type(L_, -1) == LUA_TTABLE) {
      // The existing table is filled in place and then stored again under the same key, so fields
      // from the first occurrence survive unless the second one sets them.
      SubMessage(f, lua_gettop(L_), end, depth);
    } else {
      lua_pop(L_, 1);
      SubMessage(f, 0, end, depth);
    }
  } else {
    Scalar(f, end);
  }
  lua_rawset(L_, index);
  if (f.oneof >= 0) {
    // The last member of a oneof on the wire wins.
    for (int other : m.oneofs[static_cast<size_t>(f.oneof)]) {
      const FieldInfo& o = m.fields[static_cast<size_t>(other)];
      // Clearing the siblings also stops merging across them: for members a, b, a on the wire, the
      // second a starts from a new table.
      if (&o == &f) continue;
      names_.Push(o);
      lua_pushnil(L_);
      lua_rawset(L_, index);
    }
  }
}

// Appends values until the run is used up: a list of 2 and a run of 3 fill slots 3 to 5. A value
// cut off by the end of the run throws, and an empty run leaves the list as it is.
void PbDecoder::Packed(const FieldInfo& f, int list, const char* end) {
  int n = static_cast<int>(lua_objlen(L_, list));
  while (p_ < end) {
    Scalar(f, end);
    lua_rawseti(L_, list, ++n);
  }
}

// Reads the entry as an ordinary message into a scratch table, then moves its key and value into
// the map. A key that comes again replaces the earlier value.
void PbDecoder::MapEntry(const FieldInfo& f, int index, const char* end, int depth) {
  const MessageInfo& entry = schema_.Message(f);
  const FieldInfo& key = entry.fields[0];
  const FieldInfo& value = entry.fields[1];
  Container(f, index);
  const int map = lua_gettop(L_);
  lua_createtable(L_, 0, 2);
  const int e = lua_gettop(L_);
  const bool defaults = schema_.defaults;
  schema_.defaults = false;
  try {
    Message(entry, e, Length(end), depth + 1);
  } catch (...) {
    // The flag lives in the schema, which outlives this call, so it is put back on the error path
    // as well.
    schema_.defaults = defaults;
    throw;
  }
  schema_.defaults = defaults;
  names_.Push(key);
  lua_rawget(L_, e);
  // An entry may leave out its key or value; the missing part then stands for the type's default.
  if (lua_isnil(L_, -1)) {
    lua_pop(L_, 1);
    PushDefault(key);
  }
  names_.Push(value);
  lua_rawget(L_, e);
  if (lua_isnil(L_, -1)) {
    lua_pop(L_, 1);
    if (value.type == FD::TYPE_MESSAGE)
      lua_newtable(L_);
    else
      PushDefault(value);
  }
  lua_rawset(L_, map);
  // Drops the scratch entry and the map, leaving the stack as it was on entry.
  lua_pop(L_, 2);
}

// Leaves exactly one value, the table, on the stack. A new one is stored in the parent at once, so
// callers just add to it and pop it.
void PbDecoder::Container(const FieldInfo& f, int index) {
  names_.Push(f);
  lua_rawget(L_, index);
  if (lua_type(L_, -1) == LUA_TTABLE) return;
  lua_pop(L_, 1);
  lua_newtable(L_);
  names_.Push(f);
  lua_pushvalue(L_, -2);
  lua_rawset(L_, index);
}

void PbDecoder::Scalar(const FieldInfo& f, const char* end) {
  switch (f.type) {
    case FD::TYPE_INT32:
      // A negative int32 is sent as a 64-bit varint, so the cast keeps the low 32 bits: 2^64 - 1
      // becomes -1.
      return lua_pushnumber(L_, static_cast<int32_t>(Varint(end)));
    case FD::TYPE_UINT32:
      return lua_pushnumber(L_, static_cast<uint32_t>(Varint(end)));
    case FD::TYPE_SINT32: {
      const auto v = static_cast<uint32_t>(Varint(end));
      // Undoes zigzag: an odd v flips all bits of v >> 1, so 3 gives 1 ^ 0xffffffff = -2, while 4
      // gives 2.
      return lua_pushnumber(L_, static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)));
    }
    case FD::TYPE_FIXED32:
      return lua_pushnumber(L_, static_cast<uint32_t>(Fixed(end, 4)));
    case FD::TYPE_SFIXED32:
      return lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(Fixed(end, 4))));
    case FD::TYPE_INT64:
      return PushInteger(L_, static_cast<int64_t>(Varint(end)));
    case FD::TYPE_UINT64:
      return PushInteger(L_, Varint(end));
    case FD::TYPE_SINT64: {
      const uint64_t v = Varint(end);
      return PushInteger(L_, static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1)));
    }
    case FD::TYPE_FIXED64:
      return PushInteger(L_, Fixed(end, 8));
    case FD::TYPE_SFIXED64:
      return PushInteger(L_, static_cast<int64_t>(Fixed(end, 8)));
    case FD::TYPE_DOUBLE: {
      const uint64_t b = Fixed(end, 8);
      double v;
      std::memcpy(&v, &b, sizeof v);
      return lua_pushnumber(L_, v);
    }
    case FD::TYPE_FLOAT: {
      const auto b = static_cast<uint32_t>(Fixed(end, 4));
      float v;
      std::memcpy(&v, &b, sizeof v);
      return lua_pushnumber(L_, v);
    }
    case FD::TYPE_BOOL:
      return lua_pushboolean(L_, Varint(end) != 0);
    case FD::TYPE_ENUM: {
      const auto number = static_cast<int32_t>(Varint(end));
      if (const gp::EnumValueDescriptor* v = f.enumType->FindValueByNumber(number))
        return lua_pushlstring(L_, v->name().data(), v->name().size());
      // A number without a name in the enum is kept as a number, which PbEncoder accepts again.
      return lua_pushnumber(L_, number);
    }
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES: {
      const char* stop = Length(end);
      lua_pushlstring(L_, p_, static_cast<size_t>(stop - p_));
      p_ = stop;
      return;
    }
    default:
      throw PbError(std::string("cannot read a field of type ") + FD::TypeName(static_cast<FD::Type>(f.type)));
  }
}

// Pushes the schema's default in the form Scalar would give: enums by name, large 64-bit integers
// as strings.
void PbDecoder::PushDefault(const FieldInfo& f) {
  const FD* fd = f.fd;
  switch (fd->cpp_type()) {
    case FD::CPPTYPE_INT32: return lua_pushnumber(L_, fd->default_value_int32());
    case FD::CPPTYPE_UINT32: return lua_pushnumber(L_, fd->default_value_uint32());
    case FD::CPPTYPE_INT64: return PushInteger(L_, fd->default_value_int64());
    case FD::CPPTYPE_UINT64: return PushInteger(L_, fd->default_value_uint64());
    case FD::CPPTYPE_DOUBLE: return lua_pushnumber(L_, fd->default_value_double());
    case FD::CPPTYPE_FLOAT: return lua_pushnumber(L_, fd->default_value_float());
    case FD::CPPTYPE_BOOL: return lua_pushboolean(L_, fd->default_value_bool());
    case FD::CPPTYPE_ENUM: {
      const std::string& name = fd->default_value_enum()->name();
      return lua_pushlstring(L_, name.data(), name.size());
    }
    case FD::CPPTYPE_STRING: {
      const std::string& s = fd->default_value_string();
      return lua_pushlstring(L_, s.data(), s.size());
    }
    default: return lua_pushnil(L_);
  }
}

void PbDecoder::CheckRequired(const MessageInfo& m, int index) {
  for (const FieldInfo& f : m.fields) {
    if (!f.required) continue;
    names_.Push(f);
    lua_rawget(L_, index);
    // Just nil counts as missing; false, 0 and an empty string are present.
    const bool missing = lua_isnil(L_, -1);
    lua_pop(L_, 1);
    if (missing) {
      PbError e("missing required field");
      e.Prepend(f.name);
      throw e;
    }
  }
}

void PbDecoder::FillDefaults(const MessageInfo& m, int index) {
  for (const FieldInfo& f : m.fields) {
    // Oneof members stay nil so that a script can tell which one is set, and single messages stay
    // nil to show their absence.
    if (f.oneof >= 0 || (!f.repeated && (f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP))) continue;
    names_.Push(f);
    lua_rawget(L_, index);
    const bool missing = lua_isnil(L_, -1);
    lua_pop(L_, 1);
    if (!missing) continue;
    names_.Push(f);
    if (f.repeated)
      lua_newtable(L_);
    else
      PushDefault(f);
    lua_rawset(L_, index);
  }
}

// Moves p_ past one value without pushing anything to Lua. Lengths and ends are checked as for
// known fields.
void PbDecoder::Skip(WireType wire, int number, const char* end, int depth) {
  switch (wire) {
    case WireType::Varint: Varint(end); return;
    case WireType::Fixed64: Fixed(end, 8); return;
    case WireType::Fixed32: Fixed(end, 4); return;
    case WireType::Length: p_ = Length(end); return;
    case WireType::StartGroup: {
      // Unknown groups recurse too, so they count against the same depth limit as decoded
      // messages.
      if (depth + 1 > kMaxDepth) throw PbError("nesting deeper than " + std::to_string(kMaxDepth));
      while (true) {
        if (p_ >= end) throw PbError("truncated input: group " + std::to_string(number) + " has no end");
        const uint64_t tag = Varint(end);
        const auto w = static_cast<WireType>(tag & 7);
        if (w == WireType::EndGroup) {
          if ((tag >> 3) != static_cast<uint64_t>(number)) throw PbError("mismatched end of group");
          return;
        }
        Skip(w, static_cast<int>(tag >> 3), end, depth + 1);
      }
    }
    default:
      throw PbError("bad wire type " + std::to_string(static_cast<int>(wire)));
  }
}

}  // namespace script::pb
