/*
 * Keeps bytes with one position shared by reads and writes, held either in data_ or as a borrowed
 * view. Write, Reserve and TakeBytes first call StopBorrowing, which turns a borrowed view into an
 * owned copy. Room is made through Grow before anything is appended, so the string does not move
 * its bytes by itself and leave the old ones unwiped.
 */
#include "core/crypto/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarnwick {

TMemoryStream::TMemoryStream(std::string_view bytes) {
    Reserve(bytes.size());
    data_.append(bytes);
}

std::size_t TMemoryStream::Read(void* target, std::size_t count) {
    const std::string_view bytes = View();
    if (position_ >= bytes.size()) return 0;
    count = std::min(count, bytes.size() - position_);
    std::memcpy(target, bytes.data() + position_, count);
    position_ += count;
    return count;
}

void TMemoryStream::Write(const void* source, std::size_t count) {
    if (count == 0) return;
    StopBorrowing();
    const std::size_t end = position_ + count;
    if (end > data_.capacity()) Grow(std::max(end, 2 * data_.capacity()));
    if (position_ > data_.size()) data_.append(position_ - data_.size(), '\0');  // a gap reads as zeros
    // Over the bytes already there, then appended: nothing is filled only to be written over.
    const std::size_t over = std::min(count, data_.size() - position_);
    const char* bytes = static_cast<const char*>(source);
    std::memcpy(data_.data() + position_, bytes, over);
    data_.append(bytes + over, count - over);
    position_ = end;
}

void TMemoryStream::Reserve(std::size_t size) {
    StopBorrowing();
    if (size > data_.capacity()) Grow(size);
}

void TMemoryStream::StopBorrowing() {
    if (!borrowing_) return;
    // Cleared before Reserve, which calls this method again: with the flag still set the two would
    // recurse without end.
    borrowing_ = false;
    const std::string_view bytes = std::exchange(borrowed_, {});
    Reserve(bytes.size());
    data_.append(bytes);
}

void TMemoryStream::Grow(std::size_t size) {
    std::string larger;
    larger.reserve(size);
    larger.append(data_);
    WipeString(data_);
    data_.swap(larger);
}

std::string TMemoryStream::TakeBytes() {
    StopBorrowing();
    std::string bytes;
    bytes.swap(data_);
    position_ = 0;
    return bytes;
}

void TMemoryStream::Wipe() {
    borrowing_ = false;
    borrowed_ = {};
    WipeString(data_);
    std::string().swap(data_);
    position_ = 0;
}

}  // namespace tarnwick
