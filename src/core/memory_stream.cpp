/*
 * Keeps bytes in one owned buffer that reads and writes walk through with a shared position.
 * Whenever the buffer is replaced or dropped, its full capacity is wiped first.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

void SecureWipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

TMemoryStream::TMemoryStream(std::string_view bytes) {
    Reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
    size_ = bytes.size();
}

std::size_t TMemoryStream::Read(void* target, std::size_t count) {
    // The position may have been set past the end; testing it first keeps the subtraction below
    // from wrapping.
    if (position_ >= size_) return 0;
    count = std::min(count, size_ - position_);
    std::memcpy(target, data_.get() + position_, count);
    position_ += count;
    return count;
}

void TMemoryStream::Write(const void* source, std::size_t count) {
    if (count == 0) return;
    const std::size_t end = position_ + count;
    // At least doubling keeps many small writes cheap: with capacity 100, a write ending at 101
    // grows to 200.
    if (end > capacity_) Grow(std::max(end, 2 * capacity_));
    // Needs the old size_, so it runs before size_ is raised: size 10 and position 15 zero bytes
    // 10 to 14.
    if (position_ > size_) std::memset(data_.get() + size_, 0, position_ - size_);  // a gap reads as zeros
    std::memcpy(data_.get() + position_, source, count);
    size_ = std::max(size_, end);
    position_ = end;
}

void TMemoryStream::Reserve(std::size_t size) {
    if (size > capacity_) Grow(size);
}

// The old place is wiped before it is released: it may hold a decrypted base.
void TMemoryStream::Grow(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[size]);
    if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
    SecureWipe(data_.get(), capacity_);
    data_ = std::move(larger);
    capacity_ = size;
}

void TMemoryStream::Wipe() {
    SecureWipe(data_.get(), capacity_);
    data_.reset();
    size_ = capacity_ = position_ = 0;
}

}  // namespace tarnwick
