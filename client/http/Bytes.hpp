#pragma once
// An owned, contiguous byte sequence for response bodies. It grows with realloc, which moves a
// large block by remapping its pages rather than copying them, so that a body is never held
// twice while it arrives, and writers can fill the room behind its end in place.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace http {

class Bytes {
 public:
  Bytes() = default;
  // A copy of `bytes`.
  explicit Bytes(std::string_view bytes);
  Bytes(const Bytes& other) : Bytes(other.view()) {}
  Bytes& operator=(const Bytes& other);
  // The moved-from value is empty.
  Bytes(Bytes&& other) noexcept;
  Bytes& operator=(Bytes&& other) noexcept;
  ~Bytes() = default;

  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }

  // Room for at least `total` bytes in all, so that filling it up needs no growing.
  void reserve(std::size_t total);
  void append(std::string_view bytes);
  // All the room behind the end, at least `atLeast` bytes: a writer fills its front and then
  // commits what it wrote.
  std::span<char> room(std::size_t atLeast);
  void commit(std::size_t written);

  friend bool operator==(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }
  friend bool operator==(const Bytes& a, std::string_view b) { return a.view() == b; }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  void grow(std::size_t capacity);

  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace http
