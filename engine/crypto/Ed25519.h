#pragma once
// Detached Ed25519 signatures through OpenSSL. Keys are PEM texts (PKCS#8 private key,
// SubjectPublicKeyInfo public key), as `openssl genpkey -algorithm ed25519` writes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Ed25519 {
 public:
  // A new key pair: {private PEM, public PEM}.
  static std::pair<std::string, std::string> GenerateKeyPair();
  // The public PEM of a private PEM. Throws std::runtime_error on a bad key.
  static std::string PublicKeyOf(std::string_view privatePem);
  // 64-byte signature of `data`. Throws std::runtime_error on a bad key.
  static std::vector<uint8_t> Sign(std::string_view privatePem, std::string_view data);
  // False for a bad key, a bad signature or a changed text; never throws.
  static bool Verify(std::string_view publicPem, std::string_view data, std::string_view signature);
};

}  // namespace engine
