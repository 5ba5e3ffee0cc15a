#pragma once
// The Blowfish-CBC of other libraries behind one small interface, for side-by-side rows. Every peer works
// in place on whole blocks with a 16-byte key, the way our stream layer treats its chunk buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::bench {

class TCbcPeer {
public:
    virtual ~TCbcPeer() = default;
    virtual std::string Name() const = 0;
    virtual void SetKey(const std::uint8_t* key, std::size_t length) = 0;
    // Restarts the chain at iv (8 bytes).
    virtual void Start(const std::uint8_t* iv) = 0;
    virtual void Encrypt(std::uint8_t* data, std::size_t length) = 0;
    virtual void Decrypt(std::uint8_t* data, std::size_t length) = 0;
};

// A bare key schedule of one library: expands key into its own tables.
class TKeySchedulePeer {
public:
    virtual ~TKeySchedulePeer() = default;
    virtual std::string Name() const = 0;
    virtual void SetKey(const std::uint8_t* key, std::size_t length) = 0;
};

// OpenSSL BF_cbc_encrypt, OpenSSL EVP "BF-CBC" (legacy provider), Botan 2, Crypto++.
std::vector<std::unique_ptr<TCbcPeer>> MakePeers();
// OpenSSL BF_set_key (first: the reference), Botan 2 and Crypto++ Blowfish block ciphers.
std::vector<std::unique_ptr<TKeySchedulePeer>> MakeKeySchedulePeers();

}  // namespace tarnwick::bench
