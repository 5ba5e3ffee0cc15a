#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

void WipeStorage(std::vector<std::uint8_t>& bytes) {
    bytes.resize(bytes.capacity());  // within capacity: no reallocation, every byte held gets zeroed
    SecureWipe(bytes.data(), bytes.size());
}

}  // namespace

void SecureWipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

std::size_t TMemoryStream::Read(void* target, std::size_t count) {
    if (position_ >= data_.size()) return 0;
    count = std::min(count, data_.size() - position_);
    std::memcpy(target, data_.data() + position_, count);
    position_ += count;
    return count;
}

void TMemoryStream::Write(const void* source, std::size_t count) {
    if (count == 0) return;
    const std::size_t end = position_ + count;
    if (end > data_.capacity()) Grow(std::max(end, 2 * data_.capacity()));
    if (end > data_.size()) data_.resize(end);  // a position past the end leaves zero bytes between
    std::memcpy(data_.data() + position_, source, count);
    position_ = end;
}

void TMemoryStream::Reserve(std::size_t size) {
    if (size > data_.capacity()) Grow(size);
}

// The vector would free its old storage unwiped when it reallocates, so move the bytes by hand.
void TMemoryStream::Grow(std::size_t size) {
    std::vector<std::uint8_t> larger;
    larger.reserve(size);
    larger.assign(data_.begin(), data_.end());
    WipeStorage(data_);
    data_.swap(larger);
}

void TMemoryStream::Wipe() {
    WipeStorage(data_);
    std::vector<std::uint8_t>().swap(data_);
    position_ = 0;
}

}  // namespace tarnwick
