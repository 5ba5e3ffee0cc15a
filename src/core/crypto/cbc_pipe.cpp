/*
 * Passes chunks of text round a ring between the writer and one worker thread, tracked by counters
 * of chunks. Next and Finish hand a chunk on through Submit, Run encrypts it in its slot, and
 * SinkOne gives it to the sink on the writer's thread. The release stores and acquire loads of
 * ready_ and encrypted_ make a slot's bytes visible to the other side before it uses them. Without
 * a worker, Submit encrypts at once and the same counters still drive the sink.
 */
#include "core/crypto/cbc_pipe.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "core/crypto/blowfish_fast.h"
#include "core/crypto/cbc_parts.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

constexpr std::size_t kRingBytes = TCbcEncryptPipe::kChunks * (TCbcEncryptPipe::kChunk + 8);

}  // namespace

TCbcEncryptPipe::TCbcEncryptPipe(std::string_view key, std::string_view iv, TCipherSink sink)
    : sink_(std::move(sink)), ring_(new std::uint8_t[kRingBytes]), locked_(ring_.get(), kRingBytes) {
    cipher_.SetCipherMode(CBC);
    cipher_.SetIV(iv);
    cipher_.SetKey(key);
    std::memcpy(iv_, cipher_.IV(), 8);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread: each chunk is encrypted on the writer's when it is handed on.
    }
}

TCbcEncryptPipe::~TCbcEncryptPipe() {
    // The worker has to be joined before the wipe, as it may still be encrypting inside the ring.
    Stop();
    SecureWipe(ring_.get(), kRingBytes);
}

void TCbcEncryptPipe::Stop() {
    if (!worker_.joinable()) return;
    // Setting stop_ alone would not end a wait on ready_, which returns only once that value
    // changes.
    stop_.store(true, std::memory_order_release);
    ready_.fetch_add(1, std::memory_order_release);  // wakes it; it looks at stop_ first
    ready_.notify_one();
    worker_.join();
}

// Slots are reused: when submitted_ reaches 8, Room() is slot 0 again, so chunk 0 must have been
// sunk by then.
void TCbcEncryptPipe::Next() {
    Submit(kChunk);
    // Cipher text that is ready goes out now, so the file is written while the cipher runs.
    while (sunk_ < encrypted_.load(std::memory_order_acquire)) SinkOne();
    // The slot the writer goes on in must have been sunk.
    while (submitted_ - sunk_ >= kChunks) SinkOne();
}

void TCbcEncryptPipe::Finish(std::size_t length) {
    const bool empty = submitted_ == 0 && length == 0;
    if (!empty) {
        std::uint8_t* last = Slot(submitted_);
        // A length of 13 gets 3 bytes and one of 16 gets 8, so a full chunk needs the slot's 8
        // spare bytes.
        const std::size_t padding = 8 - length % 8;
        std::memset(last + length, static_cast<int>(padding), padding);
        Submit(length + padding);
    }
    while (sunk_ < submitted_) SinkOne();
    Stop();
}

void TCbcEncryptPipe::Submit(std::size_t bytes) {
    bytes_[submitted_ % kChunks] = bytes;
    ++submitted_;
    if (!worker_.joinable()) {
        Encrypt(submitted_ - 1);
        encrypted_.store(submitted_, std::memory_order_release);
        return;
    }
    ready_.store(submitted_, std::memory_order_release);
    ready_.notify_one();
}

void TCbcEncryptPipe::SinkOne() {
    // encrypted_ is a count, so chunk sunk_ is finished only once the count is above sunk_.
    for (std::size_t done = encrypted_.load(std::memory_order_acquire); done <= sunk_;
         done = encrypted_.load(std::memory_order_acquire))
        encrypted_.wait(done, std::memory_order_acquire);
    sink_({reinterpret_cast<const char*>(Slot(sunk_)), bytes_[sunk_ % kChunks]});
    ++sunk_;
}

void TCbcEncryptPipe::Encrypt(std::size_t chunk) {
    std::uint8_t* slot = Slot(chunk);
    // iv_ carries the chain from one chunk to the next, so chunks must be encrypted strictly in
    // order.
    CbcEncryptBlocks(cipher_.Core(), slot, slot, bytes_[chunk % kChunks] / 8, iv_);
}

void TCbcEncryptPipe::Run() {
    std::size_t done = 0;
    for (;;) {
        std::size_t ready = ready_.load(std::memory_order_acquire);
        while (ready == done && !stop_.load(std::memory_order_acquire)) {
            ready_.wait(ready, std::memory_order_acquire);
            ready = ready_.load(std::memory_order_acquire);
        }
        // Stop raised ready_ by a chunk that does not exist, so this test must come before the
        // loop that trusts ready.
        if (stop_.load(std::memory_order_acquire)) break;
        for (; done < ready; ++done) {
            Encrypt(done);
            encrypted_.store(done + 1, std::memory_order_release);
            encrypted_.notify_one();
        }
    }
    BurnStack();
}

}  // namespace tarnwick
