/*
 * Turns serialized protobuf descriptor sets into the lookup tables used for message conversion.
 * Loading builds a whole new pool beside the current one and swaps it in only after each file has
 * built, dropping the cached type facts with the old pool. Those facts are built lazily: a lookup
 * by name or through a field fills one message type on first request and later lookups reuse it.
 * The Lua name slots follow the same lifetime, so pointers to message or field facts must not be
 * kept across a load that adds files.
 */
#include "script/pb/PbSchema.h"

#include <algorithm>
#include <set>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <lua.hpp>

namespace script::pb {

namespace gp = google::protobuf;

// Called from the innermost segment outwards. Starting from an empty path, "c", then "[2]", then
// "items" give "c", "[2].c" and "items[2].c": the dot goes in only when what follows is not an
// index.
void PbError::Prepend(std::string_view segment) {
  // Past a length the path keeps its innermost part.
  constexpr size_t kLongest = 160;
  if (path_.size() >= kLongest) {
    // The dots go in once; after that each further outer segment is dropped, so the path stops
    // growing.
    if (path_.compare(0, 3, "...") != 0) path_.insert(0, "...");
    return;
  }
  if (!path_.empty() && path_.front() != '[') path_.insert(path_.begin(), '.');
  path_.insert(0, segment);
}

// Small numbers are answered by one array read, the rest by binary search, which relies on
// `fields` being sorted by number. Negative numbers skip the array and find nothing.
const FieldInfo* MessageInfo::Find(int number) const {
  if (number >= 0 && static_cast<size_t>(number) < byNumber.size()) {
    int16_t i = byNumber[static_cast<size_t>(number)];
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
  }
  auto it = std::lower_bound(fields.begin(), fields.end(), number,
                             [](const FieldInfo& f, int n) { return f.number < n; });
  return it != fields.end() && it->number == number ? &*it : nullptr;
}

namespace {

// Collects the first error of a file build as one line.
class FirstError : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                ErrorLocation, const std::string& message) override {
    // Later errors are ignored, since they often only follow from the first.
    if (text.empty()) text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
  }
  std::string text;
};

WireType WireOf(gp::FieldDescriptor::Type type) {
  switch (type) {
    case gp::FieldDescriptor::TYPE_DOUBLE:
    case gp::FieldDescriptor::TYPE_FIXED64:
    case gp::FieldDescriptor::TYPE_SFIXED64:
      return WireType::Fixed64;
    case gp::FieldDescriptor::TYPE_FLOAT:
    case gp::FieldDescriptor::TYPE_FIXED32:
    case gp::FieldDescriptor::TYPE_SFIXED32:
      return WireType::Fixed32;
    case gp::FieldDescriptor::TYPE_STRING:
    case gp::FieldDescriptor::TYPE_BYTES:
    case gp::FieldDescriptor::TYPE_MESSAGE:
      return WireType::Length;
    case gp::FieldDescriptor::TYPE_GROUP:
      return WireType::StartGroup;
    // The remaining integer types, bool and enum all travel as varints.
    default:
      return WireType::Varint;
  }
}

}  // namespace

PbSchema::PbSchema() : pool_(std::make_unique<gp::DescriptorPool>()) {}
PbSchema::~PbSchema() = default;

bool PbSchema::Load(std::string_view bytes, std::string& error) {
  gp::FileDescriptorSet set;
  if (!set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
      bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error = "bad bytes: not a serialized descriptor set";
    return false;
  }
  // Files already known are skipped when they are the same file, refused otherwise.
  std::vector<std::unique_ptr<gp::FileDescriptorProto>> added;
  std::set<std::string> names;
  for (gp::FileDescriptorProto& file : *set.mutable_file()) {
    auto known = std::find_if(files_.begin(), files_.end(),
                              [&](const auto& f) { return f->name() == file.name(); });
    if (known != files_.end()) {
      // A file with identical bytes is skipped, so loading the same set again succeeds.
      if ((*known)->SerializeAsString() == file.SerializeAsString()) continue;
      error = "duplicate name: a different file '" + file.name() + "' is already loaded";
      return false;
    }
    // `names` holds copies, because the loop moves each accepted file out of the set.
    if (!names.insert(file.name()).second) {
      error = "duplicate name: file '" + file.name() + "' twice in the set";
      return false;
    }
    added.push_back(std::make_unique<gp::FileDescriptorProto>(std::move(file)));
  }
  // With nothing new the pool and caches stay, and so do pointers already handed out.
  if (added.empty()) return true;

  // A new pool with everything, so that a failure leaves the old one as it was. The set's
  // files may come in any order: each is built once its imports are.
  auto pool = std::make_unique<gp::DescriptorPool>();
  // `files_` is in build order, so each file's imports are in the new pool before it and no search
  // is needed.
  for (const auto& f : files_) {
    FirstError e;
    if (!pool->BuildFileCollectingErrors(*f, &e)) {
      error = "cannot rebuild '" + f->name() + "': " + e.text;
      return false;
    }
  }
  std::vector<std::unique_ptr<gp::FileDescriptorProto>> pending = std::move(added), built;
  while (!pending.empty()) {
    // If a imports b and the set lists a first, b is picked first, then a on the next pass.
    auto ready = std::find_if(pending.begin(), pending.end(), [&](const auto& f) {
      return std::all_of(f->dependency().begin(), f->dependency().end(),
                         [&](const std::string& dep) { return pool->FindFileByName(dep) != nullptr; });
    });
    if (ready == pending.end()) {
      // No file is ready: either an import is neither built nor pending, which is reported by
      // name, or the pending files wait on each other.
      for (const auto& f : pending)
        for (const std::string& dep : f->dependency())
          if (!pool->FindFileByName(dep) &&
              std::none_of(pending.begin(), pending.end(), [&](const auto& p) { return p->name() == dep; })) {
            error = "unknown dependency: '" + f->name() + "' imports '" + dep + "', which is not loaded";
            return false;
          }
      error = "unknown dependency: the imports of '" + pending.front()->name() + "' form a cycle";
      return false;
    }
    FirstError e;
    if (!pool->BuildFileCollectingErrors(**ready, &e)) {
      error = e.text;
      return false;
    }
    built.push_back(std::move(*ready));
    pending.erase(ready);
  }
  // From here on nothing returns failure, so members change only once the whole set has built.
  for (auto& f : built) files_.push_back(std::move(f));
  // Both caches lead to descriptors of the old pool and must go with it. New field facts start
  // with slot 0, which lets the slot count restart too.
  byName_.clear();
  infos_.clear();
  nameSlots = 0;
  pool_ = std::move(pool);
  return true;
}

const MessageInfo* PbSchema::Message(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  auto it = byName_.find(name);
  if (it != byName_.end()) return it->second;
  const gp::Descriptor* d = pool_->FindMessageTypeByName(std::string(name));
  if (!d) return nullptr;
  const MessageInfo& info = Info(d);
  // The key views the name inside the cached entry, not the caller's text, which may not live as
  // long. Unknown names are not cached, so a later load can supply them.
  byName_.emplace(info.fullName, &info);
  return &info;
}

const MessageInfo& PbSchema::Message(const FieldInfo& field) {
  // Resolving on first use, not while the parent is built, lets a message type contain itself
  // without endless recursion.
  if (!field.message) field.message = &Info(field.messageType);
  return *field.message;
}

const gp::EnumDescriptor* PbSchema::Enum(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return pool_->FindEnumTypeByName(std::string(name));
}

const MessageInfo& PbSchema::Info(const gp::Descriptor* d) {
  // Entries are held by pointer, so their addresses survive the map growing.
  auto& slot = infos_[d];
  if (slot) return *slot;
  slot = std::make_unique<MessageInfo>();
  MessageInfo& m = *slot;
  m.d = d;
  m.fullName = d->full_name();
  int realOneofs = d->real_oneof_decl_count();
  m.oneofs.resize(static_cast<size_t>(realOneofs));
  for (int i = 0; i < d->field_count(); ++i) {
    const gp::FieldDescriptor* fd = d->field(i);
    FieldInfo f;
    f.fd = fd;
    f.name = fd->name();
    f.number = fd->number();
    f.type = fd->type();
    f.wire = WireOf(fd->type());
    f.repeated = fd->is_repeated();
    f.packed = fd->is_packed();
    f.packable = fd->is_packable();
    f.map = fd->is_map();
    f.presence = fd->has_presence();
    f.required = fd->is_required();
    m.hasRequired |= f.required;
    // The synthetic oneof behind a proto3 `optional` field is not counted; such a field keeps -1.
    if (const gp::OneofDescriptor* o = fd->real_containing_oneof()) f.oneof = o->index();
    if (fd->type() == gp::FieldDescriptor::TYPE_ENUM) f.enumType = fd->enum_type();
    if (fd->type() == gp::FieldDescriptor::TYPE_MESSAGE || fd->type() == gp::FieldDescriptor::TYPE_GROUP)
      f.messageType = fd->message_type();
    m.fields.push_back(std::move(f));
  }
  // Must come before the loop below, which records positions in the sorted order.
  std::sort(m.fields.begin(), m.fields.end(), [](const FieldInfo& a, const FieldInfo& b) { return a.number < b.number; });
  constexpr int kDirect = 256;
  // For fields 1, 3 and 500, `top` is 255: 1 and 3 get array entries, while 500 is left to the
  // binary search. A message without fields gets a single -1 entry.
  int top = m.fields.empty() ? 0 : std::min(m.fields.back().number, kDirect - 1);
  m.byNumber.assign(static_cast<size_t>(top) + 1, -1);
  for (size_t i = 0; i < m.fields.size(); ++i) {
    if (m.fields[i].number <= top) m.byNumber[static_cast<size_t>(m.fields[i].number)] = static_cast<int16_t>(i);
    if (m.fields[i].oneof >= 0) m.oneofs[static_cast<size_t>(m.fields[i].oneof)].push_back(static_cast<int>(i));
  }
  return m;
}

// Leaves the name on top of the Lua stack. `table_` must not be relative to the top, because the
// first use pushes the string before storing it. Slots count from 1, and after a reload new names
// overwrite the old entries.
void LuaNames::Push(const FieldInfo& f) const {
  if (f.nameSlot == 0) {
    lua_pushlstring(L_, f.name.data(), f.name.size());
    f.nameSlot = ++schema_.nameSlots;
    lua_rawseti(L_, table_, f.nameSlot);
  }
  lua_rawgeti(L_, table_, f.nameSlot);
}

}  // namespace script::pb
