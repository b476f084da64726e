/*
 * Creates Ed25519 keys, signs with them and verifies signatures through OpenSSL's EVP calls. Keys
 * travel as PEM text and are parsed anew on every call, so no key is kept between calls. Trouble
 * with a private key or with signing throws, while Verify answers false.
 */
#include "engine/crypto/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace engine {
namespace {
using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text must be copied before the caller
  // frees the BIO.
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

PKey ReadPrivate(std::string_view pem) {
  // The BIO reads the view in place and by length, so the text needs no terminating zero but must
  // outlive the BIO.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  // A PEM that parses may still hold another kind of key, such as RSA, and is refused too. Freeing
  // a null key is allowed.
  if (!k || EVP_PKEY_id(k) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(k);
    throw std::runtime_error("not an Ed25519 private key (PEM)");
  }
  return PKey(k, EVP_PKEY_free);
}

std::string WritePublic(EVP_PKEY* k) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, k);
  std::string out = BioText(bio);
  BIO_free(bio);
  return out;
}
}  // namespace

std::pair<std::string, std::string> Ed25519::GenerateKeyPair() {
  EVP_PKEY* raw = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &raw) != 1) {
    EVP_PKEY_CTX_free(ctx);
    throw std::runtime_error("Ed25519 key generation failed");
  }
  EVP_PKEY_CTX_free(ctx);
  PKey k(raw, EVP_PKEY_free);
  BIO* bio = BIO_new(BIO_s_mem());
  // With no cipher given the private key is written unencrypted, so the returned text is itself
  // the secret.
  PEM_write_bio_PrivateKey(bio, k.get(), nullptr, nullptr, 0, nullptr, nullptr);
  std::string priv = BioText(bio);
  BIO_free(bio);
  return {priv, WritePublic(k.get())};
}

std::string Ed25519::PublicKeyOf(std::string_view privatePem) {
  PKey k = ReadPrivate(privatePem);
  return WritePublic(k.get());
}

std::vector<uint8_t> Ed25519::Sign(std::string_view privatePem, std::string_view data) {
  PKey k = ReadPrivate(privatePem);
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t len = 0;
  // Ed25519 does its own hashing, so the digest must be null and the data goes in whole, not in
  // pieces. The first EVP_DigestSign, without a buffer, only reports the length.
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw std::runtime_error("Ed25519 signing failed");
  std::vector<uint8_t> sig(len);
  if (EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw std::runtime_error("Ed25519 signing failed");
  sig.resize(len);
  return sig;
}

bool Ed25519::Verify(std::string_view publicPem, std::string_view data, std::string_view signature) {
  BIO* bio = BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size()));
  EVP_PKEY* raw = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!raw) return false;
  PKey k(raw, EVP_PKEY_free);
  if (EVP_PKEY_id(k.get()) != EVP_PKEY_ED25519) return false;
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return false;
  // Only 1 means a match; a mismatch gives 0 and other errors may be negative, which a plain truth
  // test would accept.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace engine
