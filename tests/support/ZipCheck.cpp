#include "support/ZipCheck.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

::testing::AssertionResult UnzipTestPasses(const std::filesystem::path& archive) {
  const std::string command = "unzip -t '" + archive.string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return ::testing::AssertionFailure() << "cannot run unzip";
  std::string output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "unzip -t " << archive << " failed:\n" << output;
}
