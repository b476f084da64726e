/*
 * Holds one process-wide public key behind a mutex and checks list signatures against it. Both
 * setters end in SetPublicKey, which tests the key before storing it; Verify works on a copy taken
 * under the lock.
 */
#include "framework/provisioning/UpdateSecurity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "engine/core/ProcessState.h"
#include "engine/crypto/Ed25519.h"

namespace {

std::mutex keyMutex;
std::string publicKey;

bool IsEd25519PublicKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  // The parsed key does not depend on the BIO, which only reads from pem's memory.
  BIO_free(bio);
  const bool ok = key && EVP_PKEY_id(key) == EVP_PKEY_ED25519;
  // EVP_PKEY_free accepts the null left by unparsable text.
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

std::string UpdateSecurity::PublicKey() {
  std::lock_guard lock(keyMutex);
  return publicKey;
}

void UpdateSecurity::SetPublicKey(std::string pem) {
  if (!pem.empty() && !IsEd25519PublicKey(pem))
    throw std::invalid_argument("the update key is not an Ed25519 public key in PEM form");
  std::lock_guard lock(keyMutex);
  publicKey = std::move(pem);
}

void UpdateSecurity::SetPublicKeyFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read the update key " + path);
  std::string pem((std::istreambuf_iterator<char>(in)), {});
  // Without this test an empty file would clear the key through SetPublicKey instead of failing.
  if (pem.empty()) throw std::invalid_argument("the update key " + path + " is empty");
  try {
    SetPublicKey(std::move(pem));
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
}

bool UpdateSecurity::Verify(std::string_view list, std::string_view signature) {
  const std::string key = PublicKey();
  if (key.empty()) return false;
  return engine::Ed25519::Verify(key, list, signature);
}

namespace {
// Defined after keyMutex and publicKey, which are thus constructed before it; clearing passes the
// empty text that skips the key check.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { UpdateSecurity::SetPublicKey({}); });
}  // namespace
