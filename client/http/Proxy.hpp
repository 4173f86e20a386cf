#pragma once
// The proxy settings of the environment: http_proxy for plain requests, https_proxy for TLS
// requests, no_proxy for the hosts that are reached directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/Manager.hpp"

namespace http::detail {

struct Proxy {
  std::string host;  // as written; an IPv6 address keeps its brackets
  std::uint16_t port = 80;
  std::optional<std::string> user;  // percent-decoded; never shown in any text
  std::optional<std::string> password;
  bool operator==(const Proxy&) const = default;
};

struct ProxySettings {
  std::optional<Proxy> http;         // for plain requests
  std::optional<Proxy> https;        // for TLS requests, through a CONNECT tunnel
  std::vector<std::string> noProxy;  // lower-case host suffixes without leading dots; "*" is all
  // The proxy for a request to `host` (a name or an address), or nullopt to go direct.
  const std::optional<Proxy>& proxyFor(Scheme scheme, std::string_view host) const;
};

// Reads the settings from environment entries of the form "NAME=value". Each variable is
// looked up by its exact name first, then in any letter case. Throws ManagerCreationError
// for a value that is not an http: URL of a proxy.
ProxySettings readProxySettings(const std::vector<std::string>& environment);

// The process's environment as "NAME=value" entries.
std::vector<std::string> processEnvironment();

}  // namespace http::detail
