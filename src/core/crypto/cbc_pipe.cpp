#include "core/crypto/cbc_pipe.h"

#include <cstring>
#include <system_error>

#include "core/crypto/blowfish_fast.h"
#include "core/crypto/cbc_parts.h"

namespace tarnwick {
namespace {

constexpr std::size_t kStep = 64 * 1024;  // the thread is woken at most once per this much text

}  // namespace

TCbcEncryptPipe::TCbcEncryptPipe(std::string_view key, std::string_view iv, char* text)
    : text_(reinterpret_cast<std::uint8_t*>(text)) {
    cipher_.SetCipherMode(CBC);
    cipher_.SetIV(iv);
    cipher_.SetKey(key);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread: Finish encrypts everything on the caller's.
    }
}

TCbcEncryptPipe::~TCbcEncryptPipe() {
    if (!worker_.joinable()) return;
    stop_ = true;
    Wake();
    worker_.join();
}

void TCbcEncryptPipe::Written(std::size_t written) {
    if (written - told_ < kStep) return;
    told_ = written;
    final_.store(written, std::memory_order_release);
    Wake();
}

void TCbcEncryptPipe::Wake() {
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_one();
}

std::size_t TCbcEncryptPipe::Finish(std::size_t length) {
    length_ = length;
    finished_.store(true, std::memory_order_release);
    Wake();
    if (worker_.joinable()) {
        worker_.join();
    } else {
        Run();
    }
    return length == 0 ? 0 : length - length % 8 + 8;
}

void TCbcEncryptPipe::Run() {
    std::uint8_t iv[8];
    std::memcpy(iv, cipher_.IV(), 8);
    std::size_t done = 0;  // whole blocks encrypted, in bytes
    for (;;) {
        const std::size_t seen = signal_.load(std::memory_order_acquire);
        if (stop_) return;
        const bool last = finished_.load(std::memory_order_acquire);
        const std::size_t ready = final_.load(std::memory_order_acquire);
        const std::size_t upto = (last ? length_ : ready) / 8 * 8;
        if (upto > done) {
            CbcEncryptBlocks(cipher_.Core(), text_ + done, text_ + done, (upto - done) / 8, iv);
            done = upto;
        }
        if (last) break;
        signal_.wait(seen, std::memory_order_acquire);
    }
    if (length_ > 0) {
        const std::size_t rest = length_ - done;
        std::memset(text_ + length_, static_cast<int>(8 - rest), 8 - rest);
        CbcEncryptBlocks(cipher_.Core(), text_ + done, text_ + done, 1, iv);
    }
    BurnStack();
}

}  // namespace tarnwick
