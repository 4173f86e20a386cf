#include "http/Transfer.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "http/Ascii.hpp"

namespace http::detail {

namespace {

// A body is reserved from its Content-Length up to this size; a larger one grows as it comes,
// so that a lying header cannot make us allocate a huge buffer up front.
constexpr std::size_t kMaxReserve = 64 * 1024 * 1024;

}  // namespace

void Transfer::headCompleted() {
  redirecting = followRedirects && head.statusLine().status.statusCode / 100 == 3 &&
                head.find("Location").has_value();
  if (redirecting) return;
  bool gzipped = std::any_of(head.headers().begin(), head.headers().end(), [](const Header& h) {
    return equalsIgnoringCase(h.first, "Content-Encoding") && h.second == "gzip";
  });
  if (gzipped && head.find("Content-Type") != "application/x-tar") gzip.emplace();
  if (std::optional<std::string_view> length = head.find("Content-Length")) {
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
    if (ec == std::errc() && end == length->data() + length->size()) {
      body.reserve(std::min(n, kMaxReserve));
    }
  }
}

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (t.head.complete()) return length;  // trailers of a chunked body
  std::string_view line(data, length);
  ResponseHead::Line taken = t.head.take(line);
  if (taken != ResponseHead::Line::Accepted) {
    t.failure = taken == ResponseHead::Line::InvalidStatusLine ? FailureKind::InvalidStatusLine
                                                               : FailureKind::InvalidHeader;
    t.failureMessage = std::string(line.substr(0, line.find_last_not_of("\r\n") + 1));
    return 0;
  }
  if (t.jarMutex != nullptr) {
    // libcurl stores each Set-Cookie line as it parses it; holding the jar from the status line
    // to the blank line makes the response's cookies arrive together.
    if (t.head.inHead() && !t.jarLock.owns_lock()) t.jarLock = std::unique_lock(*t.jarMutex);
    if (!t.head.inHead() && t.jarLock.owns_lock()) t.jarLock.unlock();
  }
  if (t.head.complete()) t.headCompleted();
  return length;
}

std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (t.redirecting) return length;
  if (!t.gzip) {
    t.body.append(data, length);
  } else if (!t.gzip->feed(std::string_view(data, length), t.body)) {
    t.failure = FailureKind::InvalidGzip;
    t.failureMessage = "the body is not valid gzip data";
    return 0;
  }
  return length;
}

int onConnected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

}  // namespace http::detail
