// A class bound with a member that takes a class scripts never see: no machine can be made,
// and the error says which member and which class, before any script runs. (Its own program:
// the faulty binding would stop every other machine of the program.)
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "script/ClassBuilder.h"
#include "script/LuaState.h"

namespace unseen {
class Brush : public engine::Object {};  // never bound
class Painter {
 public:
  static void Paint(int layer, Brush* brush) { (void)layer, (void)brush; }
};
}  // namespace unseen

HOSTWERK_BIND_AS(unseen::Painter, "Painter") { cls.method("Paint", &unseen::Painter::Paint); }

namespace {

TEST(UnseenBindingTest, MakingAMachineFailsNamingTheMemberAndTheClass) {
  try {
    script::LuaState vm;
    FAIL() << "a machine was made";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "binding Painter.Paint: parameter 2 is unseen::Brush, a class scripts do not see "
                 "(bind it, or leave the member out)");
  }
}

}  // namespace
