#pragma once
// A growable byte buffer with a position, as the cipher's stream layer reads and writes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarnwick {

// Zeroes memory in a way the optimiser may not drop.
void SecureWipe(void* data, std::size_t size);

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes);

    std::size_t Size() const { return size_; }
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

    const std::uint8_t* Data() const { return data_.get(); }
    std::string_view View() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
    // Zeroes the bytes and releases them, leaving an empty stream: it may have held a decrypted base.
    void Wipe();
    ~TMemoryStream() { Wipe(); }
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

private:
    void Grow(std::size_t size);

    // Bytes past size_ are not initialised; growing never fills what is written over right away.
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0;
};

}  // namespace tarnwick
