#pragma once
// CBC encryption, in the stream layer's form (the text, then 1 to 8 bytes of padding each holding the
// padding's length), of a text that is still being written. The writer fills one chunk of a small ring
// while a second thread encrypts the chunks before it, in place; each chunk, once cipher text, goes to
// the sink in order, on the writer's thread. Only the ring ever holds plain text: it is locked in
// memory and wiped when the pipe goes, so the text's size costs no memory and no page faults.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/crypto/blowfish.h"
#include "core/security/process_hardening.h"

namespace tarnwick {

// Takes each part of the cipher text, in order. What it throws stops the pipe and leaves through
// Next or Finish.
using TCipherSink = std::function<void(std::string_view cipher)>;

class TCbcEncryptPipe {
public:
    static constexpr std::size_t kChunk = 128 * 1024;  // a multiple of the block size
    static constexpr std::size_t kChunks = 8;

    // Throws EKeyError for a key the cipher refuses, before anything starts.
    TCbcEncryptPipe(std::string_view key, std::string_view iv, TCipherSink sink);
    ~TCbcEncryptPipe();  // stops the thread if Finish was never reached, and wipes the ring
    TCbcEncryptPipe(const TCbcEncryptPipe&) = delete;
    TCbcEncryptPipe& operator=(const TCbcEncryptPipe&) = delete;

    // Where the text's next bytes go: kChunk bytes of room from Room().
    char* Room() { return reinterpret_cast<char*>(Slot(submitted_)); }
    // The room is full: it is encrypted behind the writer, and Room() is fresh room.
    void Next();
    // The text ended length bytes into the room (0 to kChunk): pads it, and returns once the sink has
    // had all the cipher text (none for no text at all, as the stream layer writes none).
    void Finish(std::size_t length);

private:
    std::uint8_t* Slot(std::size_t chunk) { return ring_.get() + chunk % kChunks * (kChunk + 8); }
    void Submit(std::size_t bytes);
    void SinkOne();  // waits for the oldest chunk not yet sunk to be cipher text and sinks it
    void Encrypt(std::size_t chunk);
    void Run();
    void Stop();

    TBlowfish cipher_;
    std::uint8_t iv_[8];
    TCipherSink sink_;
    std::unique_ptr<std::uint8_t[]> ring_;  // kChunks slots of kChunk bytes and room for the padding
    TLockedMemory locked_;
    std::size_t bytes_[kChunks] = {};    // how much of each submitted slot to encrypt
    std::size_t submitted_ = 0;          // chunks handed on: the writer's alone
    std::size_t sunk_ = 0;               // chunks the sink has had: the writer's alone
    std::atomic<std::size_t> ready_{0};  // chunks handed on, as the thread sees it
    std::atomic<std::size_t> encrypted_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace tarnwick
