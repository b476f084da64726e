/*
 * Runs unzip's test mode on the quoted path; any status but 0 fails, with the tool's output as
 * explanation.
 */
#include "support/ZipCheck.h"

#include <string>

#include "support/Shell.h"

::testing::AssertionResult UnzipTestPasses(const std::filesystem::path& archive) {
  const ShellRun run = RunShell("unzip -t " + ShellQuote(archive.string()));
  if (run.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "unzip -t " << archive << " failed:\n" << run.output;
}
