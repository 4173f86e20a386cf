/*
 * Keeps size_ bytes in use at the front of a malloc block of capacity_ bytes. Appending asks room
 * for space, which grows the block when the free tail is too short; a direct writer calls room,
 * fills its front and then calls commit.
 */
#include "http/Bytes.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace http {

namespace {
constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();
}

Bytes::Bytes(std::string_view bytes) {
  append(bytes);
}

Bytes& Bytes::operator=(const Bytes& other) {
  // The copy is complete before anything here changes, so a failed allocation leaves the old
  // contents.
  if (this != &other) *this = Bytes(other);
  return *this;
}

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

void Bytes::reserve(std::size_t total) {
  if (total > capacity_) grow(total);
}

void Bytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(room(bytes.size()).data(), bytes.data(), bytes.size());
  size_ += bytes.size();
}

std::span<char> Bytes::room(std::size_t atLeast) {
  if (capacity_ - size_ < atLeast) {
    if (atLeast > kMaxSize - size_) throw std::bad_alloc();
    // Doubling keeps the moves few; the pages of the room take no memory until written.
    const std::size_t doubled = capacity_ <= kMaxSize / 2 ? 2 * capacity_ : kMaxSize;
    // With 10 of 16 bytes used, a request for 10 more gives max(20, 32) = 32.
    grow(std::max(size_ + atLeast, doubled));
  }
  return {data_.get() + size_, capacity_ - size_};
}

void Bytes::commit(std::size_t written) {
  size_ += std::min(written, capacity_ - size_);
}

void Bytes::grow(std::size_t capacity) {
  void* moved = std::realloc(data_.get(), capacity);
  // A failed realloc leaves the old block alone, and data_ still owns it.
  if (moved == nullptr) throw std::bad_alloc();
  (void)data_.release();  // realloc has taken the old block over
  data_.reset(static_cast<char*>(moved));
  capacity_ = capacity;
}

}  // namespace http
