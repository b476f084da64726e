/*
 * Carries a script value on the native side and back. FromStack copies nil, booleans, numbers and
 * strings out of the machine, unpacks boxed objects and keeps the rest as a registry reference;
 * Push reverses this, choosing by the stored type.
 */
#include "script/Value.h"

#include "script/Box.h"
#include "script/FunctionRef.h"
#include "script/TableRef.h"

namespace script {

Value::Value(LuaRef r) {
  // An empty or nil reference leaves the value as plain nil, so code testing for nil need not look
  // inside a reference.
  switch (r.type()) {
    case LUA_TNONE:
    case LUA_TNIL:
      return;
    default:
      type_ = Type::Ref;
      ref_ = std::move(r);
  }
}

FunctionRef Value::AsFunction() const {
  FunctionRef f;
  if (IsFunction()) static_cast<LuaRef&>(f) = ref_;
  return f;
}

TableRef Value::AsTable() const {
  TableRef t;
  if (IsTable()) static_cast<LuaRef&>(t) = ref_;
  return t;
}

int Value::LuaType() const {
  switch (type_) {
    case Type::Nil: return LUA_TNIL;
    case Type::Boolean: return LUA_TBOOLEAN;
    case Type::Number: return LUA_TNUMBER;
    case Type::String: return LUA_TSTRING;
    case Type::Object: return LUA_TUSERDATA;
    case Type::Ref: break;
  }
  return ref_.type();
}

void Value::Push(lua_State* L) const {
  switch (type_) {
    case Type::Nil:
      lua_pushnil(L);
      return;
    case Type::Boolean:
      lua_pushboolean(L, number_ != 0);
      return;
    case Type::Number:
      lua_pushnumber(L, number_);
      return;
    case Type::String:
      lua_pushlstring(L, string_.data(), string_.size());
      return;
    case Type::Object:
      // The class kind picks the way back: an engine object needs only its pointer, a shared one
      // also its owner and identity.
      if (cls_->kind == ClassKind::Engine)
        detail::PushEngine(L, engine_.get(), cls_);
      else
        detail::PushShared(L, shared_, ptr_, cls_, identity_);
      return;
    case Type::Ref:
      ref_.Push(L);
      return;
  }
}

Value Value::FromStack(lua_State* L, int idx) {
  Value v;
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      v = Value(lua_toboolean(L, idx) != 0);
      break;
    case LUA_TNUMBER:
      v = Value(lua_tonumber(L, idx));
      break;
    case LUA_TSTRING: {
      size_t len = 0;
      // The explicit length keeps zero bytes inside the string. Numbers have their own case above,
      // so nothing is converted in place here.
      const char* s = lua_tolstring(L, idx, &len);
      v = Value(std::string(s, len));
      break;
    }
    case LUA_TUSERDATA:
      // Userdata that is not one of our boxes falls through and is kept as a reference, like a
      // table or function.
      if (detail::Box* b = detail::ToBox(L, idx)) {
        v.type_ = Type::Object;
        v.cls_ = b->cls;
        if (b->kind == ClassKind::Engine) {
          v.engine_ = engine::Ref<engine::Object>(static_cast<detail::EngineBox*>(b)->get());
          if (!v.engine_) v = Value();  // a destroyed object is nothing on the native side
        } else {
          auto* s = static_cast<detail::SharedBox*>(b);
          v.shared_ = s->owner;
          v.ptr_ = s->ptr;
          v.identity_ = s->identity;
          // A shared box with no pointer reads as nil too.
          if (!v.ptr_) v = Value();
        }
        break;
      }
      [[fallthrough]];
    default:
      v = Value(LuaRef(L, idx));
  }
  return v;
}

Value Stack<Value>::get(lua_State* L, int idx) { return Value::FromStack(L, idx); }

}  // namespace script
