#pragma once
// Lua tables to protocol-buffers bytes, by a message type of a PbSchema. Fields are written in
// field-number order and map entries by key, so equal tables give equal bytes.
#include <string>

#include <lua.hpp>

#include "script/pb/PbSchema.h"

namespace script::pb {

class PbEncoder {
 public:
  PbEncoder(PbSchema& schema, lua_State* L, std::string& out) : schema_(schema), L_(L), out_(out) {}

  // Appends the message in the table at `index` to the output; throws PbError for bad tables.
  // Reads the tables raw: no Lua code runs.
  void Encode(const MessageInfo& m, int index) { Message(m, index, 1); }

 private:
  void Message(const MessageInfo& m, int index, int depth);
  void Field(const FieldInfo& f, int index, int depth);
  void Map(const FieldInfo& f, int index, int depth);
  void Value(const FieldInfo& f, int index, int depth);
  // A scalar value as the bits or the bytes it is written with.
  void Scalar(const FieldInfo& f, int index, uint64_t& bits, const char*& bytes, size_t& size);
  void Write(const FieldInfo& f, uint64_t bits, const char* bytes, size_t size);
  void Tag(int number, WireType wire);
  void Varint(uint64_t v);
  size_t BeginLength();
  void EndLength(size_t start);

  PbSchema& schema_;
  lua_State* L_;
  std::string& out_;
};

}  // namespace script::pb
