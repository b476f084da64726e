/*
 * Checks MD5 against known digests, in one piece and in parts, and checks that an Ed25519
 * signature verifies only with the matching key, text and signature bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/crypto/Ed25519.h"
#include "engine/crypto/Md5.h"

using namespace engine;

TEST(Md5, KnownDigests) {
  EXPECT_EQ(Md5::OfText(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5::OfText("abc"), "900150983cd24fb0d6963f7d28e17f72");
  Md5 m;
  // Feeding "a" and then "bc" must give the digest of "abc", wherever the input is split.
  m.Update("a", 1);
  m.Update("bc", 2);
  EXPECT_EQ(m.FinishHex(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(m.FinishHex(), "d41d8cd98f00b204e9800998ecf8427e") << "a finished digest starts over";
  EXPECT_THROW(Md5::OfFile("/nonexistent/file"), std::runtime_error);
}

TEST(Ed25519, SignVerifyAndTamper) {
  auto [priv, pub] = Ed25519::GenerateKeyPair();
  EXPECT_EQ(Ed25519::PublicKeyOf(priv), pub);
  std::string list = "a.txt|900150983cd24fb0d6963f7d28e17f72\n";
  auto sig = Ed25519::Sign(priv, list);
  std::string s(sig.begin(), sig.end());
  EXPECT_EQ(sig.size(), 64u);
  EXPECT_TRUE(Ed25519::Verify(pub, list, s));
  EXPECT_FALSE(Ed25519::Verify(pub, list + "b.txt|00\n", s));
  std::string bad = s;
  // Flips a single bit, the smallest possible change to the signature.
  bad[0] = static_cast<char>(bad[0] ^ 1);
  EXPECT_FALSE(Ed25519::Verify(pub, list, bad));
  EXPECT_FALSE(Ed25519::Verify(pub, list, ""));
  auto other = Ed25519::GenerateKeyPair();
  EXPECT_FALSE(Ed25519::Verify(other.second, list, s));
  // Verify answers false for an unusable key, whereas Sign throws, having no signature to return.
  EXPECT_FALSE(Ed25519::Verify("not a key", list, s));
  EXPECT_THROW(Ed25519::Sign("not a key", list), std::runtime_error);
}
