#pragma once
// A growable byte buffer with a position, as the cipher's stream layer reads and writes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/security/secure_string.h"

namespace tarnwick {

class TMemoryStream {
public:
    struct TBorrow {};
    static constexpr TBorrow kBorrow{};
    struct TAdopt {};
    static constexpr TAdopt kAdopt{};

    TMemoryStream() = default;
    // A stream of its own with a copy of the bytes.
    explicit TMemoryStream(std::string_view bytes);
    // A stream over bytes the caller owns and keeps unchanged while the stream lives: reading a whole
    // base once needs no copy of it. The first Write or Reserve copies them into a stream of its own.
    TMemoryStream(TBorrow, std::string_view bytes) : borrowed_(bytes), borrowing_(true) {}
    // A stream of its own that takes the string's bytes over without a copy (and wipes them in the end).
    TMemoryStream(TAdopt, std::string&& bytes) : data_(std::move(bytes)) {}

    std::size_t Size() const { return View().size(); }
    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position; }
    // Empties the stream; the old bytes are wiped first.
    void Clear() { Wipe(); }
    // Makes room for size bytes; the bytes are moved, and their old place wiped, only when it must grow.
    void Reserve(std::size_t size);

    // Reads up to count bytes from the position on; returns how many were read.
    std::size_t Read(void* target, std::size_t count);
    // Writes over the bytes from the position on, growing the stream where needed.
    void Write(const void* source, std::size_t count);

    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(View().data()); }
    std::string_view View() const { return borrowing_ ? borrowed_ : std::string_view(data_); }
    // Hands the bytes over without a copy, leaving the stream empty; wiping them is then the caller's.
    std::string TakeBytes();
    // Zeroes the bytes and releases them, leaving an empty stream: it may have held a decrypted base.
    // Borrowed bytes are only let go: they are their owner's to wipe.
    void Wipe();
    ~TMemoryStream() { Wipe(); }
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

private:
    void Grow(std::size_t size);
    void StopBorrowing();

    // Grown only by Grow, which wipes the old place: the string's own regrowth would free it unwiped.
    std::string data_;
    std::string_view borrowed_;
    bool borrowing_ = false;
    std::size_t position_ = 0;
};

}  // namespace tarnwick
