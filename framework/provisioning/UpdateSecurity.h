#pragma once
// Who may publish an update. The update runs downloaded scripts, so when the publisher's
// Ed25519 public key is set, the update list must come with its detached signature
// ("files.txt.sig", made by `hostwerk-pack files --sign KEYFILE`) and is refused otherwise.
// Without a key the update runs unchecked (and says so). Set before the update starts; any
// thread may read it.
#include <string>
#include <string_view>

class UpdateSecurity {
 public:
  static constexpr const char* SignatureFile = "files.txt.sig";

  // The public key as PEM; empty when none is set.
  static std::string PublicKey();
  static bool IsSet() { return !PublicKey().empty(); }
  // Throws std::invalid_argument (keeping the previous key) when the text is not an Ed25519
  // public key in PEM form. An empty text clears the key.
  static void SetPublicKey(std::string pem);
  // Reads the key from a PEM file; throws std::invalid_argument with the cause.
  static void SetPublicKeyFile(const std::string& path);

  // Whether `signature` is the key holder's signature of `list`; false when no key is set.
  static bool Verify(std::string_view list, std::string_view signature);
};
