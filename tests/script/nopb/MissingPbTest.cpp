// Without a protocol-buffers library the machine still starts, and says so once.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "script/LuaState.h"

namespace {

TEST(MissingPbTest, AbsenceIsLoggedOnceAndTheMachineStarts) {
  engine::LogCapture log;
  {
    script::LuaState first;
    script::LuaState second;
    auto r = first.DoString("return package.loaded.pb == nil and pb == nil");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].AsBool());
  }
  script::LuaState third;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"pb\" is unavailable"), 1u);
}

}  // namespace
