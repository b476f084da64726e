#pragma once
// Lua tables to protocol-buffers bytes, by a message type of a PbSchema. Fields are written in
// field-number order and map entries by key, so equal tables give equal bytes.
#include <cstddef>
#include <memory>

#include <lua.hpp>

#include "script/pb/PbSchema.h"

namespace script::pb {

class PbEncoder {
 public:
  // The output bytes; kept by the machine from one encode to the next.
  class Buffer {
   public:
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    void Clear() { size_ = 0; }
    // Gives the memory back when a large message made it large.
    void Trim() {
      if (capacity_ > (size_t{1} << 20)) *this = Buffer();
    }

   private:
    friend class PbEncoder;
    char* Room(size_t n) { return capacity_ - size_ >= n ? data_.get() + size_ : Grow(n); }
    char* Grow(size_t n);
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };

  // `names` is the stack index of the machine's table of field names.
  PbEncoder(PbSchema& schema, lua_State* L, int names, Buffer& out)
      : schema_(schema), L_(L), names_(L, names, schema), out_(out) {}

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
  void Bytes(const char* p, size_t n);
  size_t BeginLength();
  void EndLength(size_t start);

  PbSchema& schema_;
  lua_State* L_;
  LuaNames names_;
  Buffer& out_;
};

}  // namespace script::pb
