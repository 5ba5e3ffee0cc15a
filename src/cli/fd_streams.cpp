/*
 * Carries bytes between a descriptor and a fixed buffer that is wiped on each refill and flush and
 * at the end; overflow, sync and the destructor all write through Flush.
 */
#include "cli/fd_streams.h"

#include <unistd.h>

#include <cerrno>

#include "core/crypto/memory_stream.h"

namespace tarnwick::cli {

TFdInBuf::~TFdInBuf() {
    SecureWipe(buffer_.data(), buffer_.size());
}

TFdInBuf::int_type TFdInBuf::underflow() {
    // Wiped before the read, since a shorter block would leave the old one's tail behind.
    SecureWipe(buffer_.data(), buffer_.size());
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
}

TFdOutBuf::TFdOutBuf(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

TFdOutBuf::~TFdOutBuf() {
    Flush();
    SecureWipe(buffer_.data(), buffer_.size());
}

bool TFdOutBuf::Flush() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t put = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno, so it counts as EIO; later failures leave the
            // first one in place.
            if (!error_) error_ = put < 0 ? errno : EIO;
            break;
        }
        next += put;
    }
    // Worked out before setp, which moves pptr() back to the start.
    const bool written = next == pptr();
    SecureWipe(buffer_.data(), buffer_.size());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

TFdOutBuf::int_type TFdOutBuf::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    // With eof there is no character to store, only the flush; not_eof turns it into a value that
    // means success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int TFdOutBuf::sync() {
    return Flush() ? 0 : -1;
}

}  // namespace tarnwick::cli
