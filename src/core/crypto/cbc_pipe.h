#pragma once
// CBC encryption, in the stream layer's form (the text, then 1 to 8 bytes of padding each holding the
// padding's length), of a text that is still being written: a second thread encrypts each part as
// soon as the writer says it is final, so writing the text hides behind the serial cipher.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "core/crypto/blowfish.h"

namespace tarnwick {

class TCbcEncryptPipe {
public:
    // text: length bytes, written by the caller while the pipe runs. Throws EKeyError for a key the
    // cipher refuses, before anything starts.
    TCbcEncryptPipe(std::string_view key, std::string_view iv, const char* text, std::size_t length);
    ~TCbcEncryptPipe();  // stops the thread if Finish was never reached
    TCbcEncryptPipe(const TCbcEncryptPipe&) = delete;
    TCbcEncryptPipe& operator=(const TCbcEncryptPipe&) = delete;

    // Bytes [0, written) of the text are final.
    void Written(std::size_t written);
    // The whole text is written: waits for the thread and returns the cipher text.
    std::string Finish();

private:
    void Run();

    TBlowfish cipher_;
    const char* text_;
    std::size_t length_;
    std::string out_;
    std::size_t told_ = 0;  // the last count passed on to the thread
    std::atomic<std::size_t> final_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace tarnwick
