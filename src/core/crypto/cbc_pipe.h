#pragma once
// CBC encryption, in the stream layer's form (the text, then 1 to 8 bytes of padding each holding the
// padding's length), of a text that is still being written: a second thread encrypts each part in
// place as soon as the writer says it is final, so writing the text hides behind the serial cipher and
// the text's buffer ends up holding the cipher text, with no plain text left in it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

#include "core/crypto/blowfish.h"

namespace tarnwick {

class TCbcEncryptPipe {
public:
    // text: where the caller writes the text while the pipe runs, with room for 8 bytes more than it
    // will write. Throws EKeyError for a key the cipher refuses, before anything starts.
    TCbcEncryptPipe(std::string_view key, std::string_view iv, char* text);
    ~TCbcEncryptPipe();  // stops the thread if Finish was never reached
    TCbcEncryptPipe(const TCbcEncryptPipe&) = delete;
    TCbcEncryptPipe& operator=(const TCbcEncryptPipe&) = delete;

    // Bytes [0, written) of the text are final.
    void Written(std::size_t written);
    // The text is length bytes long and all written: waits until the text is cipher text and returns
    // its length (none for no text, as the stream layer writes none).
    std::size_t Finish(std::size_t length);

private:
    void Run();
    void Wake();  // the thread looks again at what it was told

    TBlowfish cipher_;
    std::uint8_t* text_;
    std::size_t told_ = 0;  // the last count passed on to the thread
    std::atomic<std::size_t> final_{0};
    std::atomic<std::size_t> signal_{0};  // changed on every telling, so a wait cannot miss one
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    std::size_t length_ = 0;  // set before finished_
    std::thread worker_;
};

}  // namespace tarnwick
