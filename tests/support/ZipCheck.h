#pragma once
// Checks an archive with the system's own unzip tool (a reader independent of ours).
#include <gtest/gtest.h>

#include <filesystem>

// Success when `unzip -t` finds every entry of the archive intact.
::testing::AssertionResult UnzipTestPasses(const std::filesystem::path& archive);
