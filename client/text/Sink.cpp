#include "text/Sink.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace text {

// Copies piece by piece, so that a long text goes through a small buffer instead of growing it.
void Sink::append(std::string_view s) {
  for (;;) {
    const auto room = static_cast<std::size_t>(end_ - cur_);
    if (s.size() <= room) break;
    if (room > 0) {
      std::memcpy(cur_, s.data(), room);
      cur_ += room;
      s.remove_prefix(room);
    }
    makeRoom(1);
  }
  if (!s.empty()) {
    std::memcpy(cur_, s.data(), s.size());
    cur_ += s.size();
  }
}

namespace {

// A string grows by its own size up to this step and by the step from then on: the
// zero-filled spare room stays small and hot in the cache, just ahead of the renderer that
// overwrites it, and a short text does not pay for a large buffer.
constexpr std::size_t kSmallestStringStep = 256;
constexpr std::size_t kLargestStringStep = std::size_t{64} * 1024;

// A non-blocking descriptor that is full: wait as a blocking write would, until it takes bytes
// again. An error or hang-up also ends the wait; the next write then reports it.
void awaitWritable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
  }
}

void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        awaitWritable(fd);
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "write");
    }
    p += written;
    n -= static_cast<std::size_t>(written);
  }
}

}  // namespace

StringSink::StringSink(std::string& out) : out_(out) {
  cur_ = end_ = out_.data() + out_.size();
}

StringSink::~StringSink() {
  flush();
}

void StringSink::flush() {
  out_.resize(static_cast<std::size_t>(cur_ - out_.data()));
  cur_ = end_ = out_.data() + out_.size();
}

void StringSink::makeRoom(std::size_t n) {
  const auto used = static_cast<std::size_t>(cur_ - out_.data());
  const std::size_t step = std::clamp(used, kSmallestStringStep, kLargestStringStep);
  out_.resize(used + std::max(n, step));
  cur_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

FdSink::FdSink(int fd, std::size_t bufferSize) : fd_(fd), buffer_(bufferSize) {
  cur_ = buffer_.data();
  end_ = buffer_.data() + buffer_.size();
}

void FdSink::flush() {
  const std::size_t pending = static_cast<std::size_t>(cur_ - buffer_.data());
  // Whatever happens to the write, the buffer starts empty again: a failed stream is not
  // retried with bytes that may already be half out.
  cur_ = buffer_.data();
  writeAll(fd_, buffer_.data(), pending);
}

void FdSink::makeRoom(std::size_t n) {
  flush();
  if (n > buffer_.size()) {
    buffer_.resize(n);
    cur_ = buffer_.data();
    end_ = buffer_.data() + buffer_.size();
  }
}

}  // namespace text
