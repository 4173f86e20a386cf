#include "http/Exchange.hpp"

#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/Ascii.hpp"
#include "http/Connection.hpp"
#include "http/Failure.hpp"
#include "http/Redirect.hpp"
#include "http/Transfer.hpp"

namespace http::detail {

namespace {

using Clock = std::chrono::steady_clock;

bool hasHeader(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const Header& h) { return equalsIgnoringCase(h.first, name); });
}

SlistPtr requestHeaders(const Request& request) {
  SlistPtr list;
  if (!hasHeader(request.headers, "Accept-Encoding")) appendLine(list, "Accept-Encoding: gzip");
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = name;
    line += value.empty() ? ";" : ": ";
    line += value;
    appendLine(list, line.c_str());
  }
  if (!hasHeader(request.headers, "Accept")) appendLine(list, "Accept:");  // no "Accept: */*"
  return list;
}

void prepare(CURL* easy, const Request& request, const curl_slist* headers, CookieStore* jar,
             Transfer& transfer) {
  setOption(easy, CURLOPT_URL, requestUrl(request).c_str());
  setOption(easy, CURLOPT_HTTPGET, 1L);
  setOption(easy, CURLOPT_NOBODY, request.method == "HEAD" ? 1L : 0L);
  bool custom = request.method != "GET" && request.method != "HEAD";
  setOption(easy, CURLOPT_CUSTOMREQUEST, custom ? request.method.c_str() : nullptr);
  setOption(easy, CURLOPT_HTTPHEADER, headers);
  if (jar != nullptr) {
    // The share brings the cookies; the empty cookie file turns libcurl's engine on.
    setOption(easy, CURLOPT_SHARE, jar->share.get());
    setOption(easy, CURLOPT_COOKIEFILE, "");
  }
  setOption(easy, CURLOPT_HEADERDATA, &transfer);
  setOption(easy, CURLOPT_WRITEDATA, &transfer);
  setOption(easy, CURLOPT_PREREQDATA, &transfer);
}

// Leaves no pointer into this exchange, and no cookie engine, in a handle that goes back to
// the pool.
void unprepare(CURL* easy, CookieStore* jar) {
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, nullptr);
  if (jar != nullptr) {
    // While the share is still attached, this turns the engine off without clearing the jar.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  }
}

struct Outcome {
  CURLcode code = CURLE_OK;
  std::optional<std::string> internalError =
      std::nullopt;  // libcurl's multi interface itself failed
  bool timedOut = false;
  bool reusable = false;  // the connection stays open for the next exchange
};

// Adds the easy handle to its multi handle for the time of one transfer.
class Attached {
 public:
  explicit Attached(Connection& c) : multi_(c.multi.get()), easy_(c.easy.get()) {
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      throw HttpException("libcurl could not start a transfer");
    }
  }
  ~Attached() { curl_multi_remove_handle(multi_, easy_); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  CURLM* multi_;
  CURL* easy_;
};

// Drives the transfer; gives up when the response head is not complete within `timeout`.
Outcome run(Connection& connection, const Transfer& transfer, std::chrono::milliseconds timeout) {
  CURLM* multi = connection.multi.get();
  Attached attached(connection);
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
      return Outcome{.internalError = curl_multi_strerror(mc)};
    }
    if (running == 0) break;
    auto wait = std::chrono::milliseconds(1000);
    if (!transfer.head.complete()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return Outcome{.timedOut = true};
      wait = std::min(wait, left);
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
  int queued = 0;
  CURLMsg* message = curl_multi_info_read(multi, &queued);
  if (message == nullptr) return Outcome{.internalError = "libcurl reported no result"};
  Outcome outcome{.code = message->data.result};
  // Asked before the handle leaves the multi handle, whose cache holds the connection.
  curl_socket_t socket = CURL_SOCKET_BAD;
  outcome.reusable =
      outcome.code == CURLE_OK &&
      curl_easy_getinfo(connection.easy.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD;
  connection.socket = socket;
  connection.tls = transfer.tls;
  return outcome;
}

bool isTlsFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

// The kind of a failure that libcurl reported before the response head was complete.
FailureKind headFailureKind(CURLcode code, const Transfer& transfer) {
  if (isTlsFailure(code)) return FailureKind::TlsFailure;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return transfer.connected ? FailureKind::ResponseTimeout : FailureKind::ConnectionTimeout;
    case CURLE_GOT_NOTHING:
      return FailureKind::NoResponseDataReceived;
    case CURLE_OK:            // a head without framing: libcurl takes the cut for the body's end
    case CURLE_PARTIAL_FILE:  // a head that announced a body
      return FailureKind::IncompleteHeaders;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an HTTP/0.9 answer, that is no status line
      return transfer.head.sawStatusLine() ? FailureKind::InvalidHeader
                                           : FailureKind::InvalidStatusLine;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return FailureKind::ConnectionFailure;
    default:
      return FailureKind::InternalException;
  }
}

[[noreturn]] void throwFailure(const Request& request, const Outcome& outcome,
                               const Transfer& transfer, const char* errors) {
  if (outcome.internalError) {
    throw httpException(request, FailureKind::InternalException, *outcome.internalError);
  }
  std::string message = *errors != '\0' ? errors : curl_easy_strerror(outcome.code);
  if (transfer.failure) throw httpException(request, *transfer.failure, transfer.failureMessage);
  if (outcome.timedOut) {
    bool connected = transfer.connected;
    throw httpException(request,
                        connected ? FailureKind::ResponseTimeout : FailureKind::ConnectionTimeout,
                        std::string(connected ? "No response head" : "No connection") +
                            " within the response timeout");
  }
  if (!transfer.head.complete()) {
    FailureKind kind = headFailureKind(outcome.code, transfer);
    // libcurl's own text for this speaks of the body, or of no error at all.
    if (kind == FailureKind::IncompleteHeaders) {
      message = "the connection ended inside the response head";
    }
    throw httpException(request, kind, message);
  }
  switch (outcome.code) {
    case CURLE_PARTIAL_FILE:
      throw httpException(request, FailureKind::IncompleteBody, message);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      // libcurl reports broken chunk framing as a receive error too; only its text tells.
      if (message.find("chunk") != std::string::npos) {
        throw httpException(request, FailureKind::InvalidChunkedBody, message);
      }
      throw bodyReadError(request, message);
    default:
      throw httpException(request, FailureKind::InternalException, message);
  }
}

// Bytes that came while the connection was idle answer no request of ours (a server that sent
// more than its Content-Length, or a close): reused, they would be read as the next response.
bool hasUnaskedInput(const Connection& connection) {
  if (connection.tls != nullptr && SSL_pending(static_cast<SSL*>(connection.tls)) > 0) return true;
  pollfd idle{connection.socket, POLLIN, 0};
  return poll(&idle, 1, 0) != 0;
}

}  // namespace

ExchangeResult exchange(const ManagerState& manager, const Request& request, CookieStore* jar,
                        bool followRedirects) {
  const Origin origin{request.scheme, toLowerAscii(request.host), request.port};
  std::unique_ptr<Connection> connection = manager.pool.take(origin);
  if (connection && hasUnaskedInput(*connection)) connection.reset();
  if (!connection) connection = openConnection(manager, origin);

  SlistPtr headers = requestHeaders(request);
  std::optional<Transfer> attempt;
  Outcome outcome;
  // A second attempt is only ever made on a new connection, which libcurl does not retry.
  for (int attempts = 0; attempts < 2; ++attempts) {
    if (attempts > 0) connection = openConnection(manager, origin);
    attempt.emplace(followRedirects, jar);
    attempt->easy = connection->easy.get();
    prepare(connection->easy.get(), request, headers.get(), jar, *attempt);
    connection->errors[0] = '\0';
    outcome = run(*connection, *attempt, manager.settings.responseTimeout);
    unprepare(connection->easy.get(), jar);
    if (!attempt->sentAgain) break;
  }
  Transfer& transfer = *attempt;
  CURL* easy = connection->easy.get();

  // A redirect's body is dropped, so a failure while it is read does not matter.
  bool failed = outcome.internalError || outcome.timedOut || transfer.failure ||
                outcome.code != CURLE_OK || !transfer.head.complete();
  if (failed && !transfer.redirecting) {
    throwFailure(request, outcome, transfer, connection->errors.data());
  }
  if (transfer.gzip && !transfer.gzip->complete()) {
    throw httpException(request, FailureKind::InvalidGzip, "the gzip data ends early");
  }

  ExchangeResult result;
  if (transfer.redirecting) {
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
      throw httpException(request, FailureKind::InvalidRedirect, "the Location is not a URL");
    }
    result.redirect = redirectedRequest(request, location);
  }
  if (outcome.reusable) manager.pool.put(origin, std::move(connection));
  const StatusLine& status = transfer.head.statusLine();
  result.response = Response{status.status, transfer.head.takeHeaders(), status.version,
                             std::move(transfer.body)};
  return result;
}

}  // namespace http::detail
