#pragma once
// The message types a Lua machine knows: a descriptor pool of its own, filled from serialized
// descriptor sets, and for each message type the facts the codec needs, worked out once.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct lua_State;

namespace google::protobuf {
class Descriptor;
class DescriptorPool;
class EnumDescriptor;
class FieldDescriptor;
class FileDescriptorProto;
}  // namespace google::protobuf

namespace script::pb {

// Bad input to the codec. The field path grows as the error leaves nested messages.
class PbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // Puts "name" or "[index]" in front of the path.
  void Prepend(std::string_view segment);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Nested messages deeper than this are refused, on encode and on decode.
inline constexpr int kMaxDepth = 100;

enum class WireType : uint8_t { Varint = 0, Fixed64 = 1, Length = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

struct MessageInfo;

struct FieldInfo {
  const google::protobuf::FieldDescriptor* fd = nullptr;
  std::string name;
  int number = 0;
  int type = 0;          // google::protobuf::FieldDescriptor::Type
  WireType wire = WireType::Varint;  // of one value, unpacked
  bool repeated = false;
  bool packed = false;   // written packed
  bool packable = false; // may arrive packed
  bool map = false;
  bool presence = false; // written even when it holds the default value
  bool required = false;
  int oneof = -1;        // index of its real oneof in the message, or -1
  const google::protobuf::EnumDescriptor* enumType = nullptr;
  const google::protobuf::Descriptor* messageType = nullptr;  // message, group or map entry
  mutable const MessageInfo* message = nullptr;                // filled on first use
  mutable int nameSlot = 0;  // where LuaNames keeps the name as a Lua string, 0 before first use
};

struct MessageInfo {
  const google::protobuf::Descriptor* d = nullptr;
  std::string fullName;
  std::vector<FieldInfo> fields;      // by field number
  std::vector<int16_t> byNumber;      // field number -> index in fields, -1 for none (small numbers)
  std::vector<std::vector<int>> oneofs;  // field indexes of each real oneof
  bool hasRequired = false;
  mutable int keysHint = 0;  // keys of the table decoded last: the size to make the next one
  const FieldInfo* Find(int number) const;
};

class PbSchema {
 public:
  PbSchema();
  ~PbSchema();
  PbSchema(const PbSchema&) = delete;
  PbSchema& operator=(const PbSchema&) = delete;

  // Adds the files of a serialized descriptor set. On failure returns false with the reason
  // in `error`, and the known types stay as they were.
  bool Load(std::string_view bytes, std::string& error);

  // The message type of a full name (a leading '.' allowed), or null.
  const MessageInfo* Message(std::string_view name);
  const MessageInfo& Message(const FieldInfo& field);
  const google::protobuf::EnumDescriptor* Enum(std::string_view name) const;

  bool defaults = false;  // decode fills absent fields with their defaults
  int nameSlots = 0;      // field names made Lua strings so far; restarts when the types change

 private:
  const MessageInfo& Info(const google::protobuf::Descriptor* d);

  std::unique_ptr<google::protobuf::DescriptorPool> pool_;
  std::vector<std::unique_ptr<google::protobuf::FileDescriptorProto>> files_;  // in build order
  std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<MessageInfo>> infos_;
  std::unordered_map<std::string_view, const MessageInfo*> byName_;
};

// The field names as Lua strings, made once and kept in a table of the machine, so that
// reading and writing a field does not make its key again.
class LuaNames {
 public:
  LuaNames(lua_State* L, int table, PbSchema& schema) : L_(L), table_(table), schema_(schema) {}
  void Push(const FieldInfo& f) const;

 private:
  lua_State* L_;
  int table_;
  PbSchema& schema_;
};

}  // namespace script::pb
