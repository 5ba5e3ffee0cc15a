#include "core/crypto/cbc_pipe.h"

#include <cstring>
#include <system_error>

#include "core/crypto/blowfish_fast.h"
#include "core/crypto/cbc_parts.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

constexpr std::size_t kStep = 64 * 1024;  // the thread is woken at most once per this much text

}  // namespace

TCbcEncryptPipe::TCbcEncryptPipe(std::string_view key, std::string_view iv, const char* text,
                                 std::size_t length)
    : text_(text), length_(length) {
    cipher_.SetCipherMode(CBC);
    cipher_.SetIV(iv);
    cipher_.SetKey(key);
    if (length == 0) return;  // no text, no padding: the stream layer writes nothing
    out_.resize(length - length % 8 + 8);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread: Finish encrypts everything on the caller's.
    }
}

TCbcEncryptPipe::~TCbcEncryptPipe() {
    if (!worker_.joinable()) return;
    stop_ = true;
    final_.store(length_, std::memory_order_release);
    final_.notify_one();
    worker_.join();
}

void TCbcEncryptPipe::Written(std::size_t written) {
    if (written < length_ && written - told_ < kStep) return;
    told_ = written;
    final_.store(written, std::memory_order_release);
    final_.notify_one();
}

std::string TCbcEncryptPipe::Finish() {
    if (length_ == 0) return {};
    Written(length_);
    if (worker_.joinable()) {
        worker_.join();
    } else {
        Run();
    }
    return std::move(out_);
}

void TCbcEncryptPipe::Run() {
    std::uint8_t iv[8];
    std::memcpy(iv, cipher_.IV(), 8);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text_);
    auto* out = reinterpret_cast<std::uint8_t*>(out_.data());
    std::size_t done = 0;  // whole blocks encrypted, in bytes
    for (;;) {
        const std::size_t ready = final_.load(std::memory_order_acquire);
        if (stop_) return;
        const std::size_t upto = ready / 8 * 8;
        if (upto > done) {
            CbcEncryptBlocks(cipher_.Core(), in + done, out + done, (upto - done) / 8, iv);
            done = upto;
        }
        if (ready == length_) break;
        final_.wait(ready, std::memory_order_acquire);
    }
    std::uint8_t last[8];
    const std::size_t rest = length_ - done;
    std::memcpy(last, in + done, rest);
    std::memset(last + rest, static_cast<int>(8 - rest), 8 - rest);
    CbcEncryptBlocks(cipher_.Core(), last, out + done, 1, iv);
    SecureWipe(last, sizeof last);
    BurnStack();
}

}  // namespace tarnwick
