#pragma once
// Protocol-buffers bytes to Lua tables, by a message type of a PbSchema. Every length is checked
// against the bytes that are left before anything is made for it; unknown fields are skipped.
#include <cstdint>
#include <string_view>

#include <lua.hpp>

#include "script/pb/PbSchema.h"

namespace script::pb {

class PbDecoder {
 public:
  // `names` is the stack index of the machine's table of field names.
  PbDecoder(PbSchema& schema, lua_State* L, int names) : schema_(schema), L_(L), names_(L, names, schema) {}

  // Pushes a new table with the message; throws PbError for bad bytes.
  void Decode(const MessageInfo& m, std::string_view bytes);

 private:
  // Reads fields into the table at `index` up to `end`, or up to the end of group `group`.
  void Message(const MessageInfo& m, int index, const char* end, int depth, int group = -1);
  void Field(const MessageInfo& m, const FieldInfo& f, WireType wire, int index, const char* end, int depth);
  // Reads a message or group field into the table at `index`, or into a new table pushed when
  // `index` is 0.
  void SubMessage(const FieldInfo& f, int index, const char* end, int depth);
  void Packed(const FieldInfo& f, int index, const char* end);
  void MapEntry(const FieldInfo& f, int index, const char* end, int depth);
  // Pushes one value of a scalar field.
  void Scalar(const FieldInfo& f, const char* end);
  void PushDefault(const FieldInfo& f);
  // After the last field of a message: the size hint, the required fields, the defaults.
  void Done(const MessageInfo& m, int index, int fields);
  void CheckRequired(const MessageInfo& m, int index);
  void FillDefaults(const MessageInfo& m, int index);
  // Pushes the table of a repeated or map field, made when missing.
  void Container(const FieldInfo& f, int index);
  void Skip(WireType wire, int number, const char* end, int depth);
  uint64_t Varint(const char* end);
  uint64_t Fixed(const char* end, int bytes);
  const char* Length(const char* end);

  PbSchema& schema_;
  lua_State* L_;
  LuaNames names_;
  const char* p_ = nullptr;
};

}  // namespace script::pb
