#pragma once
// An HTTP/1.1 client over libcurl: a connection manager that holds the trusted certificates,
// the proxy settings and a pool of idle connections, and runs whole request/response exchanges.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "http/Bytes.hpp"

namespace http {

struct Status {
  int statusCode = 0;
  std::string statusMessage;
  bool operator==(const Status&) const = default;
};

struct HttpVersion {
  int major = 1;
  int minor = 1;
  bool operator==(const HttpVersion&) const = default;
};

// Name as sent, value without the blanks around it.
using Header = std::pair<std::string, std::string>;
using Headers = std::vector<Header>;

enum class Scheme { Http, Https };

struct Request {
  std::string method = "GET";
  Scheme scheme = Scheme::Https;
  std::string host;
  std::uint16_t port = 443;
  std::string target = "/";  // path and query, already percent-encoded
  Headers headers;           // sent as given, after Host and Accept-Encoding
};

// The final response of an exchange (after redirects), body inflated when it came gzip-encoded.
struct Response {
  Status status;
  Headers headers;
  HttpVersion version;
  Bytes body;
  bool operator==(const Response&) const = default;
};

// The client's own failures: connecting, TLS, the request, the response head, redirects,
// timeouts, and protocol errors of the body. what() is the text form.
class HttpException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A plain I/O or TLS failure while the body of the final response was being read. Not an
// HttpException, so that callers which convert HttpException let it pass.
class BodyReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by newManager when the environment's settings cannot be used (a proxy with an
// unsupported scheme, say). Never shows credentials.
class ManagerCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ManagerSettings {
  std::chrono::milliseconds responseTimeout{30'000};  // connecting, and the response head
  int redirectLimit = 10;
  std::size_t maxIdlePerHost = 10;
  std::size_t maxIdleTotal = 512;
};

// The settings for HTTPS and HTTP: certificates from the system's sources, proxies from the
// environment, both read once by newManager.
ManagerSettings tlsManagerSettings();

// Cookies kept between exchanges, shared by copies. Safe to use from several threads.
class CookieJar {
 public:
  CookieJar();
  // The cookies held, one Netscape cookie-file line each.
  std::vector<std::string> cookies() const;

 private:
  friend class Manager;
  struct State;
  std::shared_ptr<State> state_;
};

class Manager {
 public:
  // Sends the request, follows redirects, reads the whole response. Throws HttpException or
  // BodyReadError. When jar is given, its cookies go with the request and the response's
  // cookies are stored in it, whatever the status.
  Response httpLbs(const Request& request, CookieJar* jar = nullptr) const;

 private:
  friend Manager newManager(const ManagerSettings&);
  struct State;
  explicit Manager(std::shared_ptr<const State> state);
  std::shared_ptr<const State> state_;
};

// Reads certificates and proxy settings; throws ManagerCreationError (or HttpException for
// libcurl setup failures).
Manager newManager(const ManagerSettings& settings);

}  // namespace http
