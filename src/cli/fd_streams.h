#pragma once
// Standard input and output of the command line tool. The standard streams keep what passed through
// them (base texts, passwords) in heap buffers that are never wiped; these keep it in their own
// buffer, wiped once it is written out or read in, and when they go.
#include <array>
#include <streambuf>

namespace tarnwick::cli {

class TFdInBuf : public std::streambuf {
public:
    explicit TFdInBuf(int fd) : fd_(fd) {}
    TFdInBuf(const TFdInBuf&) = delete;
    TFdInBuf& operator=(const TFdInBuf&) = delete;
    ~TFdInBuf() override;

protected:
    int_type underflow() override;

private:
    int fd_;
    std::array<char, 4096> buffer_{};
};

class TFdOutBuf : public std::streambuf {
public:
    explicit TFdOutBuf(int fd);
    TFdOutBuf(const TFdOutBuf&) = delete;
    TFdOutBuf& operator=(const TFdOutBuf&) = delete;
    ~TFdOutBuf() override;

    // The errno of the first write that failed, 0 while none has.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Flush();
    int fd_;
    int error_ = 0;
    std::array<char, 4096> buffer_{};
};

}  // namespace tarnwick::cli
