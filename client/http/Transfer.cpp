#include "http/Transfer.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "http/Ascii.hpp"

namespace http::detail {

namespace {

// A plain body is reserved from its Content-Length up to this size; a larger one grows as it
// comes, so that a lying header cannot make us allocate a huge buffer up front.
constexpr std::size_t kMaxReserve = 64 * 1024 * 1024;

// Whether every Content-Length value (in every such header, and in a comma-separated list) is
// the same; values that differ leave the length of the body unknown.
bool lengthsAgree(const Headers& headers) {
  std::optional<std::string_view> first;
  for (const Header& h : headers) {
    if (!equalsIgnoringCase(h.first, "Content-Length")) continue;
    for (std::string_view rest = h.second;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view value = trimBlanks(rest.substr(0, comma));
      if (first && *first != value) return false;
      first = value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return true;
}

}  // namespace

void Transfer::headCompleted() {
  if (!lengthsAgree(head.headers())) {
    failure = FailureKind::InvalidHeader;
    failureMessage = "the Content-Length values disagree";
    return;
  }
  redirecting = followRedirects && head.statusLine().status.statusCode / 100 == 3 &&
                head.find("Location").has_value();
  if (redirecting) return;
  // As with Content-Type, the first header of the name decides.
  bool gzipped = head.find("Content-Encoding") == "gzip";
  if (gzipped && head.find("Content-Type") != "application/x-tar") gzip.emplace();
  // The length of a gzip body says nothing of its size once inflated.
  if (gzip) return;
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
  return t.failure ? 0 : length;
}

std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (t.redirecting) return length;
  if (!t.gzip) {
    t.body.append(std::string_view(data, length));
  } else if (!t.gzip->feed(std::string_view(data, length), t.body)) {
    t.failure = FailureKind::InvalidGzip;
    t.failureMessage = "the body is not valid gzip data";
    return 0;
  }
  return length;
}

int onConnected(void* user, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.connected) {
    t.sentAgain = true;
    return CURL_PREREQFUNC_ABORT;
  }
  t.connected = true;
  curl_tlssessioninfo* tls = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls != nullptr &&
      tls->backend == CURLSSLBACKEND_OPENSSL) {
    t.tls = tls->internals;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace http::detail
