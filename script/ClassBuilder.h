#pragma once
// Binding a C++ class to scripts, one registration per class.
//
// An engine class (derived from engine::Object) is bound with HOSTWERK_WRAP: its script name
// and base come from its registration in the engine's type registry (engine/core/TypeRegistry.h,
// which has the complete example of a component), so they are never written here. The script
// face of an engine class lives in script/bindings/wrap_<Class>.cpp; a framework class binds
// itself in its own .cpp. `savedFields()` makes every saved field of the class a script
// property with the checks of a load from a prefab; the binding lists only the other members:
//
//   HOSTWERK_WRAP(engine::Gauge) {
//     cls.savedFields()                                    // level, vertical: read and write
//         .property("percent", &engine::Gauge::percent)     // a getter only: read-only
//         .method("Fill", &engine::Gauge::Fill);
//   }
//
// A plain class (held by std::shared_ptr, or a class of static members) and a value type keep
// HOSTWERK_BIND, which names the class; a plain base is declared with cls.base<B>():
//
//   HOSTWERK_BIND(Util) {                             // HOSTWERK_BIND_AS(app::Util, "Util")
//     cls.method("Int", &Util::Int)                   // for a qualified C++ name
//        .method("Random", script::overloads(&Util::RandomInt, &Util::RandomFloat))
//        .property("DataPath", &Util::DataPath);     // a getter only: read-only
//   }
//
// The class becomes a global of its name. Member function pointers become instance methods
// (called with ':'), free functions and capture-free lambdas static ones (called with '.').
// Every member is its own lua_CFunction; the callable rides in an upvalue, so a call does no
// lookup by name. Overloads are chosen by the kinds of the arguments. A member whose parameter
// or result is a class scripts do not see (bound by neither macro) makes the bindings fail
// when a machine is made, naming the member and the class.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "engine/core/TypeRegistry.h"
#include "script/ApiKind.h"
#include "script/ApiReference.h"
#include "script/Binding.h"
#include "script/ClassInfo.h"
#include "script/FunctionRef.h"
#include "script/Stack.h"
#include "script/TableRef.h"
#include "script/Value.h"

namespace script {

template <class... F>
struct Overloaded {
  std::tuple<F...> fns;
};
// Several callables under one name; a call picks the one whose parameters fit the arguments best.
template <class... F>
Overloaded<std::decay_t<F>...> overloads(F&&... f) {
  return {{std::forward<F>(f)...}};
}

namespace detail {

// --- signatures ------------------------------------------------------------------------------

template <class F>
struct LambdaSig;
#define HOSTWERK_LAMBDA_SIG(QUAL)                      \
  template <class R, class L, class... A>              \
  struct LambdaSig<R (L::*)(A...) QUAL> {              \
    using Ret = R;                                     \
    using Args = std::tuple<A...>;                     \
  };
HOSTWERK_LAMBDA_SIG()
HOSTWERK_LAMBDA_SIG(const)
HOSTWERK_LAMBDA_SIG(noexcept)
HOSTWERK_LAMBDA_SIG(const noexcept)
#undef HOSTWERK_LAMBDA_SIG

// Ret, Args (self first for member functions, as `Self&`) and whether F is a member function.
template <class Self, class F>
struct Sig : LambdaSig<decltype(&F::operator())> {
  static constexpr bool kMember = false;
};
template <class Self, class R, class... A>
struct Sig<Self, R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class Self, class R, class... A>
struct Sig<Self, R (*)(A...) noexcept> : Sig<Self, R (*)(A...)> {};
#define HOSTWERK_MEMBER_SIG(QUAL, SELF)                                 \
  template <class Self, class R, class C, class... A>                    \
  struct Sig<Self, R (C::*)(A...) QUAL> {                                \
    static_assert(std::is_base_of_v<C, Self>, "member of another class"); \
    using Ret = R;                                                       \
    using Args = std::tuple<SELF, A...>;                                 \
    static constexpr bool kMember = true;                                \
  };
HOSTWERK_MEMBER_SIG(, Self&)
HOSTWERK_MEMBER_SIG(const, const Self&)
HOSTWERK_MEMBER_SIG(noexcept, Self&)
HOSTWERK_MEMBER_SIG(const noexcept, const Self&)
#undef HOSTWERK_MEMBER_SIG

template <class A>
using Bare = std::remove_cvref_t<A>;

template <class A>
decltype(auto) ArgGet(lua_State* L, int idx) {
  return Stack<Bare<A>>::get(L, idx);
}

template <class Ret, class V>
int PushResult(lua_State* L, V&& v) {
  return Stack<Bare<Ret>>::push(L, std::forward<V>(v));
}

// Converts the arguments at `first`... and calls F; pushes the result.
template <class Self, class F, class Args = typename Sig<Self, F>::Args>
struct Invoker;
template <class Self, class F, class... A>
struct Invoker<Self, F, std::tuple<A...>> {
  using Ret = typename Sig<Self, F>::Ret;
  static constexpr int kCount = sizeof...(A);
  static constexpr std::array<int, kCount> kOffsets = [] {
    std::array<int, kCount> o{};
    int at = 0, i = 0;
    ((o[i++] = at, at += SlotsOf<Bare<A>>()), ...);
    return o;
  }();
  static constexpr int kSlots = (0 + ... + SlotsOf<Bare<A>>());

  static int Run(lua_State* L, const F& f, int first) {
    return [&]<size_t... I>(std::index_sequence<I...>) -> int {
      if constexpr (std::is_void_v<Ret>) {
        std::invoke(f, ArgGet<A>(L, first + kOffsets[I])...);
        return 0;
      } else {
        return PushResult<Ret>(L, std::invoke(f, ArgGet<A>(L, first + kOffsets[I])...));
      }
    }(std::index_sequence_for<A...>{});
  }

  // Sum of the argument scores; -1 when an argument does not fit or there are too many.
  static int Score(lua_State* L, int first, int nargs) {
    if (nargs - first + 1 > kSlots) return -1;
    int total = 0;
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            if (!ok || SlotsOf<Bare<A>>() == 0) return;
            int s = Stack<Bare<A>>::match(L, first + kOffsets[I]);
            if (s < 0)
              ok = false;
            else
              total += s;
          }(),
          ...);
    }(std::index_sequence_for<A...>{});
    return ok ? total : -1;
  }
};

// --- trampolines -----------------------------------------------------------------------------

enum class MemberKind : uint8_t { Method, Getter, Setter };

struct BlockHeader {
  const char* name;  // "Class.member", for errors
  MemberKind kind;
  bool member;       // the first argument is self
};

template <class F>
struct Block : BlockHeader {
  F f;
};

// Pushes the script error for the exception being handled; returns -1. A Lua error passing
// through (it unwinds as a foreign exception) is rethrown.
int RaiseFromException(lua_State* L, const BlockHeader& b, int first);

template <class Self, class F, int First>
int Trampoline(lua_State* L) {
  auto* b = static_cast<Block<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n;
  try {
    n = Invoker<Self, F>::Run(L, b->f, First);
  } catch (...) {
    n = RaiseFromException(L, *b, First);
  }
  if (n < 0) return lua_error(L);  // no C++ object is alive in this frame any more
  return n;
}

// The same with the callable known at compile time: no upvalue is read unless there is an
// error to report, and the call can be inlined.
template <class Self, auto F, int First>
int FixedTrampoline(lua_State* L) {
  int n;
  try {
    n = Invoker<Self, decltype(F)>::Run(L, F, First);
  } catch (...) {
    n = RaiseFromException(
        L, *static_cast<BlockHeader*>(lua_touserdata(L, lua_upvalueindex(1))), First);
  }
  if (n < 0) return lua_error(L);
  return n;
}

[[noreturn]] void ThrowNoOverload(lua_State* L, int first);

template <class Self, int First, class... F>
int OverloadTrampoline(lua_State* L) {
  auto* b = static_cast<Block<std::tuple<F...>>*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = 0;
  try {
    int nargs = lua_gettop(L);
    int best = -1, bestScore = 0;
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((
           [&] {
             int s = Invoker<Self, F>::Score(L, First, nargs);
             if (s >= 0 && (best < 0 || s < bestScore)) {
               best = static_cast<int>(I);
               bestScore = s;
             }
           }()),
       ...);
    }(std::index_sequence_for<F...>{});
    if (best < 0) ThrowNoOverload(L, First);
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((static_cast<int>(I) == best ? (n = Invoker<Self, F>::Run(L, std::get<I>(b->f), First), 0) : 0),
       ...);
    }(std::index_sequence_for<F...>{});
  } catch (...) {
    n = RaiseFromException(L, *b, First);
  }
  if (n < 0) return lua_error(L);
  return n;
}

// Pushes a closure of `fn` with the block (callable and name) as its upvalue.
template <class F>
void PushBlockClosure(lua_State* L, lua_CFunction fn, F f, std::string_view name, MemberKind kind,
                      bool member) {
  static_assert(std::is_trivially_destructible_v<F>,
                "bound callables must be function pointers or lambdas with trivial captures");
  void* ud = lua_newuserdata(L, sizeof(Block<F>) + name.size() + 1);
  char* text = static_cast<char*>(ud) + sizeof(Block<F>);
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  auto* b = new (ud) Block<F>{{text, kind, member}, std::move(f)};
  (void)b;
  lua_pushcclosure(L, fn, 1);
}

// Raw field set on the table at absolute index `table`; the value is on the top.
inline void SetRaw(lua_State* L, int table, const char* key) {
  lua_pushstring(L, key);
  lua_insert(L, -2);
  lua_rawset(L, table);
}

void RunBindScript(lua_State* L, std::string_view code, const char* cls, int record);
void MakeEnumeration(lua_State* L, int record, const char* name,
                     std::initializer_list<std::pair<const char*, double>> values);

// --- classes a member uses ------------------------------------------------------------------

// The first class that `U` (a parameter or result type) carries and scripts do not see.
template <class U>
struct UnseenIn {
  static const ClassInfo* Get() {
    if constexpr (EngineClass<U> || PlainClass<U> || IsValueType<U>)
      return ClassOf<U>()->bound() ? nullptr : ClassOf<U>();
    else
      return nullptr;
  }
};
template <class P>
struct UnseenIn<P*> {
  static const ClassInfo* Get() {
    using Q = std::remove_cv_t<P>;
    if constexpr (std::is_class_v<Q> && !std::is_same_v<Q, lua_State>)
      return UnseenIn<Q>::Get();
    else
      return nullptr;
  }
};
template <class... U>
const ClassInfo* FirstUnseen() {
  const ClassInfo* c = nullptr;
  ((c = c ? c : UnseenIn<Bare<U>>::Get()), ...);
  return c;
}
template <class P>
struct UnseenIn<std::shared_ptr<P>> : UnseenIn<P*> {};
template <class P>
struct UnseenIn<engine::Ref<P>> : UnseenIn<P*> {};
template <class X>
struct UnseenIn<std::optional<X>> : UnseenIn<Bare<X>> {};
template <class X, class A>
struct UnseenIn<std::vector<X, A>> : UnseenIn<Bare<X>> {};
template <class... X>
struct UnseenIn<std::tuple<X...>> {
  static const ClassInfo* Get() { return FirstUnseen<X...>(); }
};
template <class R, class... A>
struct UnseenIn<std::function<R(A...)>> {
  static const ClassInfo* Get() {
    if constexpr (std::is_void_v<R>)
      return FirstUnseen<A...>();
    else
      return FirstUnseen<R, A...>();
  }
};

// Throws std::logic_error: `member` takes (parameter `param`, 0 for its result) `cls`.
[[noreturn]] void ThrowUnseen(std::string_view member, int param, const ClassInfo* cls);

// Checks the parameters and the result of F, bound as `member` (self first when `self`).
template <class Self, class F>
struct SeenCheck {
  static void Run(std::string_view member, bool self) {
    using S = Sig<Self, F>;
    if constexpr (!std::is_void_v<typename S::Ret>)
      if (const ClassInfo* c = UnseenIn<Bare<typename S::Ret>>::Get()) ThrowUnseen(member, 0, c);
    Args(member, self, static_cast<typename S::Args*>(nullptr));
  }
  template <class... A>
  static void Args([[maybe_unused]] std::string_view member, bool self, std::tuple<A...>*) {
    [[maybe_unused]] int at = self ? -1 : 0;  // the number scripts see; self is not counted
    (
        [&] {
          if (SlotsOf<Bare<A>>() == 0) return;
          ++at;
          if (const ClassInfo* c = UnseenIn<Bare<A>>::Get()) ThrowUnseen(member, at, c);
        }(),
        ...);
  }
};
template <class Self, class... F>
struct SeenCheck<Self, std::tuple<F...>> {
  static void Run(std::string_view member, bool self) { (SeenCheck<Self, F>::Run(member, self), ...); }
};

// Makes the saved field `f` of `cls` a property: a getter in `getters`, a setter in `setters`.
void PutSavedField(lua_State* L, const ClassInfo* cls, const engine::FieldInfo& f, int getters, int setters);

// --- the API reference ------------------------------------------------------------------------

enum class ApiRole { Callable, Getter, Setter };

// Records F, bound as `name`, in the API reference being made (self is not a parameter).
template <class Self, class F>
struct ApiRecord {
  template <class... A>
  static std::vector<std::string> Params(bool self, std::tuple<A...>*) {
    std::vector<std::string> out;
    [[maybe_unused]] bool skip = self;
    (
        [&] {
          if (skip) {
            skip = false;
            return;
          }
          if constexpr (SlotsOf<Bare<A>>() != 0) out.push_back(ApiKindName<A>());
        }(),
        ...);
    return out;
  }
  static void Run(ApiReference& ref, const ClassInfo* cls, const char* name, ApiMember::Kind kind, ApiRole role, bool self) {
    using S = Sig<Self, F>;
    std::string result;
    if constexpr (!std::is_void_v<typename S::Ret>) result = ApiKindName<typename S::Ret>();
    std::vector<std::string> params = Params(self, static_cast<typename S::Args*>(nullptr));
    if (role == ApiRole::Getter)
      ref.Property(cls, name, result, true, false);
    else if (role == ApiRole::Setter)
      ref.Property(cls, name, params.empty() ? std::string("any") : params.back(), false, true);
    else
      ref.Callable(cls, name, kind, std::move(params), std::move(result));
  }
};
template <class Self, class... F>
struct ApiRecord<Self, std::tuple<F...>> {
  static void Run(ApiReference& ref, const ClassInfo* cls, const char* name, ApiMember::Kind kind, ApiRole role, bool self) {
    (ApiRecord<Self, F>::Run(ref, cls, name, kind, role, self), ...);
  }
};

template <class F>
constexpr int ArityOf() {
  return static_cast<int>(std::tuple_size_v<typename Sig<void, F>::Args>);
}

template <class T>
constexpr ClassKind KindOf() {
  if constexpr (EngineClass<T>)
    return ClassKind::Engine;
  else if constexpr (IsValueType<T>)
    return ClassKind::Value;
  else
    return ClassKind::Plain;
}

}  // namespace detail

// Record of a class being bound (absolute stack indices of its tables).
struct ClassRecord {
  int record;
  int statics, vs, gs, ss;  // class table; static values, getters, setters
  int vi, gi, si;           // instance values (methods), getters, setters
  int mt;                   // the instance metatable
};

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(lua_State* L, int record) : L_(L) {
    r_.record = record;
    const char* keys[] = {"statics", "vs", "gs", "ss", "vi", "gi", "si", "mt"};
    int* slots[] = {&r_.statics, &r_.vs, &r_.gs, &r_.ss, &r_.vi, &r_.gi, &r_.si, &r_.mt};
    for (int i = 0; i < 8; ++i) {
      lua_getfield(L, record, keys[i]);
      *slots[i] = lua_gettop(L);
    }
  }
  ClassBuilder(const ClassBuilder&) = delete;
  ClassBuilder& operator=(const ClassBuilder&) = delete;

  // Declares the base class: its members are reachable from this class, and an object of
  // this class is accepted where the base is expected.
  template <class B>
  ClassBuilder& base() {
    static_assert(!EngineClass<T>, "an engine class takes its base from the type registry: drop cls.base<>()");
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
    ClassInfo* c = ClassOf<T>();
    c->base = ClassOf<B>();
    c->toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    return *this;
  }

  // Every saved field of this class (not its bases': they bind their own) as a read-write
  // instance property, with the checks of a load from a prefab; a value of the wrong kind is
  // refused naming the field. A list, a record, a keyframed curve or stored JSON reads as the
  // table of its saved form (what a prefab holds), references in it as the objects.
  ClassBuilder& savedFields() { return savedFieldsExcept({}); }
  // The same but for the fields named, which the binding binds by hand (lists of records, say);
  // naming a field the class does not save is an error.
  ClassBuilder& savedFieldsExcept(std::initializer_list<std::string_view> byHand) {
    static_assert(std::is_base_of_v<engine::Component, T>, "saved fields belong to components");
    const engine::TypeInfo* info = engine::TypeRegistry::Of<T>();
    if (!info) throw std::logic_error(std::string(ClassOf<T>()->name) + " is not registered in the type registry");
    for (std::string_view n : byHand)
      if (std::none_of(info->fields.begin(), info->fields.end(), [&](const engine::FieldInfo& f) { return f.name == n; }))
        throw std::logic_error(std::string(ClassOf<T>()->name) + " saves no field '" + std::string(n) + "'");
    for (const engine::FieldInfo& f : info->fields) {
      if (std::find(byHand.begin(), byHand.end(), std::string_view(f.name)) != byHand.end()) continue;
      if (ApiReference* ref = ApiReference::Recording()) ref->SavedField(ClassOf<T>(), f);
      detail::PutSavedField(L_, ClassOf<T>(), f, r_.gi, r_.si);
    }
    return *this;
  }

  // A member function pointer makes an instance method, anything else a static one.
  template <class F>
  ClassBuilder& method(const char* name, F f) {
    using S = detail::Sig<T, F>;
    if constexpr (S::kMember)
      Put(r_.vi, name, &detail::Trampoline<T, F, 1>, f, detail::MemberKind::Method, true);
    else
      Put(r_.statics, name, &detail::Trampoline<T, F, 1>, f, detail::MemberKind::Method, false);
    return *this;
  }
  // The same for a function or member function known at compile time, for the hottest
  // members: cls.method<&Util::Int>("Int").
  template <auto F>
  ClassBuilder& method(const char* name) {
    using S = detail::Sig<T, decltype(F)>;
    Put(S::kMember ? r_.vi : r_.statics, name, &detail::FixedTrampoline<T, F, 1>, F,
        detail::MemberKind::Method, S::kMember);
    return *this;
  }
  template <class... F>
  ClassBuilder& method(const char* name, Overloaded<F...> o) {
    constexpr bool member = (detail::Sig<T, F>::kMember || ...);
    static_assert(member == (detail::Sig<T, F>::kMember && ...),
                  "overloads mix instance and static members");
    Put(member ? r_.vi : r_.statics, name, &detail::OverloadTrampoline<T, 1, F...>, o.fns,
        detail::MemberKind::Method, member);
    return *this;
  }
  // An instance method from a callable whose first parameter is the object.
  template <class F>
  ClassBuilder& instanceMethod(const char* name, F f) {
    Put(r_.vi, name, &detail::Trampoline<T, F, 1>, f, detail::MemberKind::Method, true);
    return *this;
  }

  // A property with a getter only is read-only. A member function getter, or a callable taking
  // the object, makes an instance property; a callable without parameters a static one.
  template <class G>
  ClassBuilder& property(const char* name, G get) {
    constexpr bool inst = IsInstanceGetter<G>();
    Getter<G, inst>(name, get);
    return *this;
  }
  template <class G, class S>
  ClassBuilder& property(const char* name, G get, S set) {
    constexpr bool inst = IsInstanceGetter<G>();
    Getter<G, inst>(name, get);
    if constexpr (inst)
      Put(r_.si, name, &detail::Trampoline<T, S, 1>, set, detail::MemberKind::Setter, true);
    else
      Put(r_.ss, name, &detail::Trampoline<T, S, 2>, set, detail::MemberKind::Setter, false);
    return *this;
  }

  // A data member (instance) or a pointer to a static variable; readable and writable unless
  // it is const.
  template <class M>
  ClassBuilder& field(const char* name, M m) {
    return Field<M>(name, m, false);
  }
  template <class M>
  ClassBuilder& readonly(const char* name, M m) {
    return Field<M>(name, m, true);
  }

  // A read-only static value (a number, text, boolean).
  template <class V>
  ClassBuilder& constant(const char* name, const V& v) {
    if (ApiReference* ref = ApiReference::Recording()) ref->Constant(ClassOf<T>(), name, detail::ApiKindName<V>());
    Push(L_, v);
    detail::SetRaw(L_, r_.vs, name);
    return *this;
  }
  // A read-only table of named numbers under the class: Class.Name.Value.
  ClassBuilder& enumeration(const char* name,
                            std::initializer_list<std::pair<const char*, double>> values) {
    if (ApiReference* ref = ApiReference::Recording())
      ref->Enum(ClassOf<T>(), name, std::vector<std::pair<std::string, double>>(values.begin(), values.end()));
    detail::MakeEnumeration(L_, r_.record, name, values);
    return *this;
  }

  // Class.New(args...): a plain class is made with std::make_shared, a value type by value.
  template <class... A>
  ClassBuilder& constructor() {
    if constexpr (IsValueType<T>)
      method("New", +[](A... a) { return T{a...}; });
    else {
      static_assert(PlainClass<T>, "engine objects are made by the engine");
      method("New", +[](A... a) { return std::make_shared<T>(a...); });
    }
    return *this;
  }

  // An entry of the instance metatable ("__add", "__eq", "__tostring", ...); its arguments are
  // what Lua passes to the metamethod.
  template <class F>
  ClassBuilder& meta(const char* event, F f) {
    Put(r_.mt, event, &detail::Trampoline<T, F, 1>, f, detail::MemberKind::Method, false);
    return *this;
  }
  template <class... F>
  ClassBuilder& meta(const char* event, Overloaded<F...> o) {
    Put(r_.mt, event, &detail::OverloadTrampoline<T, 1, F...>, o.fns, detail::MemberKind::Method,
        false);
    return *this;
  }

  // Lua code run once per machine with the class's tables:
  //   local Class, methods, getters, setters, mt, staticGetters = ...
  // for members that are cheaper in the script itself (value type arithmetic).
  ClassBuilder& script(std::string_view code) {
    detail::RunBindScript(L_, code, ClassOf<T>()->name, r_.record);
    return *this;
  }

  lua_State* state() const { return L_; }

 private:
  template <class G>
  static constexpr bool IsInstanceGetter() {
    if constexpr (std::is_member_function_pointer_v<G>)
      return true;
    else
      return detail::ArityOf<G>() == 1;
  }
  template <class G, bool Inst>
  void Getter(const char* name, G get) {
    if constexpr (Inst)
      Put(r_.gi, name, &detail::Trampoline<T, G, 1>, get, detail::MemberKind::Getter, true);
    else
      Put(r_.gs, name, &detail::Trampoline<T, G, 2>, get, detail::MemberKind::Getter, false);
  }
  template <class M>
  ClassBuilder& Field(const char* name, M m, bool readOnly) {
    if constexpr (std::is_member_object_pointer_v<M>) {
      using V = std::remove_reference_t<decltype(std::declval<T&>().*m)>;
      Put(r_.gi, name, &detail::Trampoline<T, decltype(Get(m)), 1>, Get(m),
          detail::MemberKind::Getter, true);
      if constexpr (!std::is_const_v<V>)
        if (!readOnly)
          Put(r_.si, name, &detail::Trampoline<T, decltype(Set(m)), 1>, Set(m),
              detail::MemberKind::Setter, true);
    } else {
      static_assert(std::is_pointer_v<M>, "a field is a data member or a static variable");
      using V = std::remove_pointer_t<M>;
      auto get = [m]() -> const V& { return *m; };
      Put(r_.gs, name, &detail::Trampoline<T, decltype(get), 2>, get, detail::MemberKind::Getter,
          false);
      if constexpr (!std::is_const_v<V>) {
        if (!readOnly) {
          auto set = [m](const V& v) { *m = v; };
          Put(r_.ss, name, &detail::Trampoline<T, decltype(set), 2>, set,
              detail::MemberKind::Setter, false);
        }
      }
    }
    return *this;
  }
  template <class C, class V>
  static auto Get(V C::*m) {
    return [m](const T& self) -> const V& { return self.*m; };
  }
  template <class C, class V>
  static auto Set(V C::*m) {
    return [m](T& self, const V& v) { self.*m = v; };
  }

  template <class F>
  void Put(int table, const char* name, lua_CFunction fn, F f, detail::MemberKind kind,
           bool member) {
    if (ApiReference* ref = ApiReference::Recording()) Record<F>(*ref, table, name, member);
    std::string full = std::string(ClassOf<T>()->name) + "." + name;
    detail::SeenCheck<T, F>::Run(full, member);
    detail::PushBlockClosure(L_, fn, std::move(f), full, kind, member);
    detail::SetRaw(L_, table, name);
  }

  // Every member goes through Put; what it is follows from the table it goes into.
  template <class F>
  void Record(ApiReference& ref, int table, const char* name, bool member) {
    using detail::ApiRole;
    ApiMember::Kind kind = member ? ApiMember::Kind::Method : ApiMember::Kind::Static;
    ApiRole role = ApiRole::Callable;
    if (table == r_.gi || table == r_.gs) role = ApiRole::Getter;
    if (table == r_.si || table == r_.ss) role = ApiRole::Setter;
    if (table == r_.mt) kind = ApiMember::Kind::Meta;
    if (table == r_.statics && std::string_view(name) == "New") kind = ApiMember::Kind::Constructor;
    detail::ApiRecord<T, F>::Run(ref, ClassOf<T>(), name, kind, role, member);
  }

  lua_State* L_;
  ClassRecord r_{};
};

template <class T>
void RunBinder(lua_State* L, int record, void (*fn)()) {
  int top = lua_gettop(L);
  {
    ClassBuilder<T> b(L, record);
    reinterpret_cast<void (*)(ClassBuilder<T>&)>(fn)(b);
  }
  lua_settop(L, top);
}

template <class T>
bool RegisterClass(const char* name, void (*fn)(ClassBuilder<T>&), Visibility visibility = Visibility::Everywhere) {
  static_assert(!EngineClass<T>, "an engine class is bound with HOSTWERK_WRAP(Class): its name and base come from the type registry");
  return Binding::Register(ClassOf<T>(), name, detail::KindOf<T>(), &RunBinder<T>,
                           reinterpret_cast<void (*)()>(fn), visibility);
}

template <class T>
bool RegisterEngineClass(void (*fn)(ClassBuilder<T>&), Visibility visibility = Visibility::Everywhere) {
  static_assert(EngineClass<T>, "HOSTWERK_WRAP is for engine classes (derived from engine::Object)");
  return Binding::Register(ClassOf<T>(), nullptr, ClassKind::Engine, &RunBinder<T>, reinterpret_cast<void (*)()>(fn),
                           visibility);
}

}  // namespace script

// Every form takes an optional last argument, the class's visibility: script::TestOnly makes
// the class exist only in machines of a host run with the test kit (hostwerk-player
// --test-kit), for tests that reach components the game's scripts never see:
//
//   HOSTWERK_WRAP(FogZone, script::TestOnly) { cls.savedFields().method("Enter", &FogZone::Enter); }
//
#define HOSTWERK_BIND_CAT2(a, b) a##b
#define HOSTWERK_BIND_CAT(a, b) HOSTWERK_BIND_CAT2(a, b)
#define HOSTWERK_BIND_IMPL(Type, Register, N, ...)                                              \
  static void HOSTWERK_BIND_CAT(hostwerk_bind_fn_, N)(::script::ClassBuilder<Type> & cls);      \
  [[maybe_unused]] static const bool HOSTWERK_BIND_CAT(hostwerk_bind_reg_, N) =                 \
      Register(&HOSTWERK_BIND_CAT(hostwerk_bind_fn_, N) __VA_OPT__(, ) __VA_ARGS__);             \
  static void HOSTWERK_BIND_CAT(hostwerk_bind_fn_, N)([[maybe_unused]] ::script::ClassBuilder<Type> & cls)
#define HOSTWERK_BIND_NAMED(Type, Name) [](auto fn, auto... visibility) { return ::script::RegisterClass<Type>(Name, fn, visibility...); }
// Binds `Type` under the script name `Name` (for qualified names: engine::GameObject).
#define HOSTWERK_BIND_AS(Type, Name, ...) \
  HOSTWERK_BIND_IMPL(Type, HOSTWERK_BIND_NAMED(Type, Name), __COUNTER__ __VA_OPT__(, ) __VA_ARGS__)
// Binds `Type` under its own name.
#define HOSTWERK_BIND(Type, ...) HOSTWERK_BIND_AS(Type, #Type __VA_OPT__(, ) __VA_ARGS__)
// Binds the engine class `Type` under the name it registered with the engine.
#define HOSTWERK_WRAP(Type, ...) \
  HOSTWERK_BIND_IMPL(Type, ::script::RegisterEngineClass<Type>, __COUNTER__ __VA_OPT__(, ) __VA_ARGS__)
