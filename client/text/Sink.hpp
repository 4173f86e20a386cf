#pragma once
// Destinations for rendered text. Renderers write front to back into a Sink; a full buffer is
// handed on (to a string or a file descriptor) so that large texts never exist whole in memory.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class Sink {
 public:
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;

  void put(char c) {
    if (cur_ == end_) makeRoom(1);
    *cur_++ = c;
  }
  void append(std::string_view s);

  // Returns room for at least n bytes; the caller writes there and then calls commit(p) with
  // the position one past the last byte it wrote.
  char* reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) makeRoom(n);
    return cur_;
  }
  void commit(char* p) { cur_ = p; }

  // Hands everything buffered on to the destination.
  virtual void flush() = 0;

 protected:
  Sink() = default;
  // Called when fewer than n bytes are free: must leave at least n free bytes at cur_.
  virtual void makeRoom(std::size_t n) = 0;
  char* cur_ = nullptr;
  char* end_ = nullptr;
};

// Appends to a string it does not own, writing straight into the string's own storage. While
// the sink is in use the string may hold spare room behind the text; flush() and the
// destructor cut it back to exactly the text.
class StringSink final : public Sink {
 public:
  explicit StringSink(std::string& out);
  ~StringSink() override;
  void flush() override;

 private:
  void makeRoom(std::size_t n) override;
  std::string& out_;
};

// Buffers writes to a file descriptor it does not own. flush() and a full buffer write
// everything out, retrying short writes and EINTR, and on a full non-blocking descriptor waiting
// until it takes bytes again; a failed write throws std::system_error carrying errno and drops
// what was buffered. The destructor does not flush: a caller that wants the bytes calls flush().
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd, std::size_t bufferSize = 64 * 1024);
  void flush() override;

 private:
  void makeRoom(std::size_t n) override;
  int fd_;
  std::vector<char> buffer_;
};

}  // namespace text
