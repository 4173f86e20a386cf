#pragma once
// A connection of a manager: a libcurl easy handle with its own multi handle, whose connection
// cache holds the one open connection to the handle's origin, set up once for that origin.
#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <string>

#include "http/Curl.hpp"
#include "http/Manager.hpp"

namespace http::detail {

struct ManagerState;

struct Origin {
  Scheme scheme;
  std::string host;  // lower case
  std::uint16_t port;
  auto operator<=>(const Origin&) const = default;
};

// Members are destroyed bottom up: the easy handle first, then the multi handle that closes
// the connection, then what the easy handle pointed at.
struct Connection {
  std::array<char, CURL_ERROR_SIZE> errors{};
  // While idle in the pool: its socket, and its OpenSSL SSL* (for bytes decrypted but unread).
  curl_socket_t socket = CURL_SOCKET_BAD;
  void* tls = nullptr;
  SlistPtr proxyHeaders;
  MultiPtr multi;
  EasyPtr easy;
};

// A new handle for `origin` with everything that does not change from one request to the
// next: protocol, TLS checks against the manager's certificates, proxy, callbacks.
std::unique_ptr<Connection> openConnection(const ManagerState& manager, const Origin& origin);

}  // namespace http::detail
