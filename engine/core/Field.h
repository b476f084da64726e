#pragma once
// A named field of a class, read through `get` and written through `set`: the one way a field
// is described, both for saved component fields (engine/core/SavedFields.h) and for the fields
// of script value types (script/ValueType.h). Light: no JSON, usable in constant expressions.
//
//   engine::Field("x", &Vector3::x)                                  // a public data member
//   engine::Field<Slider>("value", &Slider::value, &Slider::set_value)  // getter and setter
//
// `get` is callable on a const C& (a member function pointer, a data member pointer or a
// lambda); `set` with a C& and the value.
namespace engine {

template <class C, class G, class S>
struct FieldDecl {
  using Class = C;
  const char* name;
  G get;
  S set;
};

// A public data member: get and set are the member pointer itself.
template <class C, class V>
constexpr FieldDecl<C, V C::*, V C::*> Field(const char* name, V C::*member) {
  return {name, member, member};
}

// A getter and a setter.
template <class C, class G, class S>
constexpr FieldDecl<C, G, S> Field(const char* name, G get, S set) {
  return {name, get, set};
}

}  // namespace engine
