/*
 * Checks digest texts against known MD5 values, then the device identity whose hashed forms use
 * the same digest. The identity is taken from the engine on a phone and from the hardware address
 * on a desktop, with the platform name in front for the longer form. It is cached at first use, so
 * a test must set platform and identifier before it asks.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SystemInfo.h"
#include "framework/device/MD5Encrypt.h"
#include "framework/device/UUID.h"

using Tkits::MD5Encrypt;
using Tkits::UUID;

TEST(MD5Encrypt, DigestsAndShortForm) {
  EXPECT_EQ(MD5Encrypt::encrypt(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(MD5Encrypt::encrypt16(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(MD5Encrypt::encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The short form is characters 8 to 23 of the full digest: 90015098, then these sixteen, then
  // 28e17f72.
  EXPECT_EQ(MD5Encrypt::encrypt16("abc"), "3cd24fb0d6963f7d");
  // Empty input still has a digest, unlike the null pointer above, which gives an empty text.
  EXPECT_EQ(MD5Encrypt::encrypt(std::vector<uint8_t>{}), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Encrypt::encrypt(std::vector<uint8_t>{'a', 'b', 'c'}), MD5Encrypt::encrypt("abc"));
  // The shared hasher starts clean for every call.
  EXPECT_EQ(MD5Encrypt::encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

class UUIDTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override {
    // Drops the identity cached by this test; the next one expects another.
    engine::ProcessState::ResetAll();
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
    engine::SystemInfo::set_deviceUniqueIdentifier("");
  }
};

TEST_F(UUIDTest, PhoneUsesTheEngineDeviceIdentifier) {
  engine::Application::set_platform(engine::RuntimePlatform::Android);
  engine::SystemInfo::set_deviceUniqueIdentifier("dev-123");
  EXPECT_EQ(UUID::uuid(), "dev-123");
  EXPECT_EQ(UUID::uid(), "Android_dev-123");
  EXPECT_EQ(UUID::uuidMd5(), MD5Encrypt::encrypt("dev-123"));
  EXPECT_EQ(UUID::uidMd5(), MD5Encrypt::encrypt("Android_dev-123"));
  // Cached: a changed device identifier is not seen again this run.
  engine::SystemInfo::set_deviceUniqueIdentifier("other");
  EXPECT_EQ(UUID::uuid(), "dev-123");
}

TEST_F(UUIDTest, DesktopUsesTheHardwareAddress) {
  engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  std::string mac = UUID::getMacAddress();
  ASSERT_FALSE(mac.empty());
  // The address comes without separators, so a colon would fail here.
  for (char c : mac) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << mac;
  EXPECT_EQ(UUID::uuid(), mac);
  EXPECT_EQ(UUID::uid(), "LinuxPlayer_" + mac);
}
