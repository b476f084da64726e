// A member that takes or gives a class scripts do not see is refused when the bindings are
// made, naming the member and the class, instead of failing on its first call.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "tests/script/binding/TestClasses.h"

namespace hidden {
struct Secret {};                          // a plain class never bound
class Ghost : public engine::Object {};    // an engine class never bound
}  // namespace hidden

namespace {

using hidden::Ghost;
using hidden::Secret;
using CalcBuilder = script::ClassBuilder<bindtest::Calc>;
using NodeBuilder = script::ClassBuilder<bindtest::Node>;

// Runs `add` on a builder for a class that is bound; returns the error, or "" for none.
template <class B>
std::string Bind(script::LuaState& vm, const std::function<void(B&)>& add) {
  lua_State* L = vm.L();
  const int top = lua_gettop(L);
  luaL_dostring(L, "return {statics={}, vs={}, gs={}, ss={}, vi={}, gi={}, si={}, mt={}}");
  std::string error;
  try {
    B builder(L, lua_gettop(L));
    add(builder);
  } catch (const std::logic_error& e) {
    error = e.what();
  }
  lua_settop(L, top);
  return error;
}

TEST(UnseenClassTest, MembersUsingUnseenClassesAreRefusedNamingMemberAndClass) {
  script::LuaState vm;
  struct Case {
    const char* what;
    std::function<void(CalcBuilder&)> add;
    const char* message;  // "" when the member is fine
  } cases[] = {
      {"pointer parameter", [](CalcBuilder& b) { b.method("Take", +[](int, Secret*) {}); },
       "binding Calc.Take: parameter 2 is hidden::Secret, a class scripts do not see"},
      {"shared result", [](CalcBuilder& b) { b.method("Give", +[] { return std::shared_ptr<Secret>(); }); },
       "binding Calc.Give: its result is hidden::Secret"},
      {"engine class by reference", [](CalcBuilder& b) { b.method("Haunt", +[](const Ghost&) {}); },
       "binding Calc.Haunt: parameter 1 is hidden::Ghost"},
      {"inside a list", [](CalcBuilder& b) { b.method("All", +[] { return std::vector<Ghost*>(); }); },
       "binding Calc.All: its result is hidden::Ghost"},
      {"inside a callback", [](CalcBuilder& b) { b.method("On", +[](std::function<void(std::shared_ptr<Secret>)>) {}); },
       "binding Calc.On: parameter 1 is hidden::Secret"},
      {"one of the overloads",
       [](CalcBuilder& b) { b.method("Pick2", script::overloads(+[](int) {}, +[](Ghost*) {})); },
       "binding Calc.Pick2: parameter 1 is hidden::Ghost"},
      {"property setter", [](CalcBuilder& b) { b.property("ghost", +[] { return 1; }, +[](Ghost*) {}); },
       "binding Calc.ghost: parameter 1 is hidden::Ghost"},
      {"seen classes only",
       [](CalcBuilder& b) {
         b.method("Fine", +[](int, const std::string&, bindtest::Node*, std::shared_ptr<bindtest::Counter>) {});
       },
       ""},
  };
  for (const Case& c : cases) {
    std::string error = Bind<CalcBuilder>(vm, c.add);
    if (*c.message == '\0')
      EXPECT_EQ(error, "") << c.what;
    else
      EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
  }
}

TEST(UnseenClassTest, SelfIsNotCountedAmongTheParameters) {
  script::LuaState vm;
  std::string error = Bind<NodeBuilder>(vm, [](NodeBuilder& b) {
    b.instanceMethod("Haunt", [](bindtest::Node&, int, Ghost*) {});
  });
  EXPECT_EQ(error.rfind("binding Node.Haunt: parameter 2 is hidden::Ghost", 0), 0u) << error;
}

}  // namespace
