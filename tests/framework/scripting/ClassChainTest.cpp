// Every component class scripts see has, in scripts, the chain of bases the engine's type
// registry states: the script layer reads it from there and there is nothing to disagree with.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TypeRegistry.h"
#include "script/Binding.h"
#include "script/LuaState.h"

namespace {

std::vector<std::string> RegistryChain(const engine::TypeInfo* info) {
  std::vector<std::string> out;
  for (const engine::TypeInfo* e = info; e && e->registered(); e = e->base) out.push_back(e->name);
  return out;
}

std::vector<std::string> ScriptChain(const script::ClassInfo* cls) {
  std::vector<std::string> out;
  for (const script::ClassInfo* c = cls; c; c = c->base) out.push_back(c->name);
  return out;
}

TEST(ClassChainTest, ScriptBasesAreTheRegistrysForEveryComponentClass) {
  script::LuaState vm;  // binds every class
  int seen = 0;
  for (const std::string& name : engine::TypeRegistry::Names()) {
    const engine::TypeInfo* info = engine::TypeRegistry::Find(name);
    const script::ClassInfo* cls = script::Binding::FindByType(*info->type);
    if (!cls) continue;  // a class scripts do not see
    ++seen;
    EXPECT_EQ(ScriptChain(cls), RegistryChain(info)) << name;
  }
  // The framework's behaviours and the engine's components are among them.
  for (const char* name : {"LuaBehaviour", "AssetBundleManager", "BoxCollider", "Transform", "Button"})
    EXPECT_NE(script::Binding::FindByName(name), nullptr) << name;
  EXPECT_GT(seen, 10);
}

}  // namespace
