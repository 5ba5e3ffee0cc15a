/*
 * Turns passwords into 16-byte keyed hashes with libsodium, so equal passwords can be found by
 * comparing digests. The constructor readies the library and makes the key, Digest only reads it,
 * and the destructor frees it. Digests are comparable only when they come from the same hasher.
 */
#include "core/health/password_digest.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace tarnwick {

namespace {

void InitSodium() {
    // sodium_init returns 1 when the library is already set up, so later hashers pass too.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::size_t TPasswordDigestHash::operator()(const TPasswordDigest& digest) const noexcept {
    std::size_t value;  // the digest is already uniformly random
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
}

TPasswordHasher::TPasswordHasher() {
    InitSodium();
    key_ = static_cast<unsigned char*>(sodium_malloc(crypto_generichash_KEYBYTES));
    if (!key_) throw std::bad_alloc();
    randombytes_buf(key_, crypto_generichash_KEYBYTES);
    sodium_mprotect_readonly(key_);
}

TPasswordHasher::~TPasswordHasher() {
    sodium_free(key_);
}

TPasswordDigest TPasswordHasher::Digest(std::string_view password) const {
    static_assert(sizeof(TPasswordDigest) >= crypto_generichash_BYTES_MIN);
    TPasswordDigest digest;
    // libsodium wipes its hash state itself.
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), key_, crypto_generichash_KEYBYTES);
    return digest;
}

}  // namespace tarnwick
