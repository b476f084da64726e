#pragma once
// A script value of any kind, held on the native side: argument lists and results of calls by
// name, and parameters declared as "any object".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "script/ClassInfo.h"
#include "script/LuaRef.h"
#include "script/Stack.h"

namespace script {

class FunctionRef;
class TableRef;

class Value {
 public:
  enum class Type : uint8_t {
    Nil,
    Boolean,
    Number,
    String,
    Object,  // a bound native object
    Ref,     // a table, function or another script value, by reference
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : type_(Type::Boolean), number_(b ? 1 : 0) {}
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  Value(N n) : type_(Type::Number), number_(static_cast<double>(n)) {}
  Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
  Value(std::string_view s) : type_(Type::String), string_(s) {}
  Value(const char* s) : type_(Type::String), string_(s ? s : "") {}
  Value(const std::vector<uint8_t>& bytes)
      : type_(Type::String), string_(bytes.begin(), bytes.end()) {}
  Value(LuaRef r);
  template <class T>
    requires EngineClass<T>
  Value(T* object) {
    if (object && !object->destroyed()) {
      type_ = Type::Object;
      cls_ = ClassOf<T>();
      engine_ = engine::Ref<engine::Object>(object);
    }
  }
  template <class T>
    requires PlainClass<T>
  Value(std::shared_ptr<T> object) {
    if (object) {
      type_ = Type::Object;
      cls_ = ClassOf<T>();
      ptr_ = object.get();
      identity_ = detail::IdentityOf(object.get());
      shared_ = std::move(object);
    }
  }

  Type type() const { return type_; }
  bool IsNil() const { return type_ == Type::Nil; }
  bool IsNumber() const { return type_ == Type::Number; }
  bool IsString() const { return type_ == Type::String; }
  bool IsObject() const { return type_ == Type::Object; }
  bool IsTable() const { return type_ == Type::Ref && ref_.type() == LUA_TTABLE; }
  bool IsFunction() const { return type_ == Type::Ref && ref_.type() == LUA_TFUNCTION; }

  // Lua truth: everything but nil and false.
  bool AsBool() const { return type_ == Type::Boolean ? number_ != 0 : type_ != Type::Nil; }
  double AsNumber() const { return type_ == Type::Number ? number_ : 0; }
  const std::string& AsString() const { return string_; }
  FunctionRef AsFunction() const;
  TableRef AsTable() const;
  const LuaRef& AsRef() const { return ref_; }

  // The object if it is of class T (or derived) and alive; else null.
  template <class T>
    requires EngineClass<T>
  T* AsObject() const {
    return type_ == Type::Object ? dynamic_cast<T*>(engine_.get()) : nullptr;
  }
  template <class T>
    requires PlainClass<T>
  std::shared_ptr<T> AsShared() const {
    if (type_ != Type::Object || !shared_ || !cls_->IsA(ClassOf<T>())) return nullptr;
    return std::shared_ptr<T>(shared_, static_cast<T*>(cls_->CastTo(ptr_, ClassOf<T>())));
  }
  // The Lua type this value has in a script (LUA_TNIL, LUA_TNUMBER, ...).
  int LuaType() const;

  void Push(lua_State* L) const;
  static Value FromStack(lua_State* L, int idx);

 private:
  Type type_ = Type::Nil;
  double number_ = 0;
  std::string string_;
  LuaRef ref_;
  const ClassInfo* cls_ = nullptr;
  engine::Ref<engine::Object> engine_;
  std::shared_ptr<void> shared_;
  void* ptr_ = nullptr;
  const void* identity_ = nullptr;
};

inline int Stack<Value>::push(lua_State* L, const Value& v) {
  v.Push(L);
  return 1;
}

using Values = std::vector<Value>;

}  // namespace script
