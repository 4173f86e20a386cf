/*
 * Reads the proxy variables from a list of "name=value" entries and decides which proxy, if any,
 * serves a given scheme and host. Parsing happens once, in readProxySettings, and throws
 * ManagerCreationError on a malformed proxy value. proxyFor then only consults the parsed result,
 * with the no_proxy suffixes taking precedence over a configured proxy.
 */
#include "http/Proxy.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "http/Ascii.hpp"

// POSIX has the program declare environ; <unistd.h> does so only with _GNU_SOURCE.
// NOLINTNEXTLINE(readability-redundant-declaration)
extern char** environ;

namespace http::detail {

namespace {

struct Variable {
  std::string name;  // as found in the environment
  std::string value;
};

// An exact match anywhere in the list beats one that differs in case: with HTTP_PROXY=a before
// http_proxy=b, looking up "http_proxy" gives b. Among equal matches the first entry wins.
std::optional<Variable> lookupVariable(const std::vector<std::string>& environment,
                                       std::string_view name) {
  auto split = [](const std::string& entry) {
    // Only the first "=" splits, so a value may contain more of them.
    std::size_t eq = entry.find('=');
    return eq == std::string::npos
               ? std::pair<std::string_view, std::string_view>{entry, ""}
               : std::pair<std::string_view, std::string_view>{
                     std::string_view(entry).substr(0, eq), std::string_view(entry).substr(eq + 1)};
  };
  for (const std::string& entry : environment) {
    auto [n, v] = split(entry);
    if (n == name) return Variable{std::string(n), std::string(v)};
  }
  for (const std::string& entry : environment) {
    auto [n, v] = split(entry);
    if (equalsIgnoringCase(n, name)) return Variable{std::string(n), std::string(v)};
  }
  return std::nullopt;
}

[[noreturn]] void invalid(const Variable& variable, std::string_view reason) {
  // The value may hold a password, so only the variable's name is shown.
  throw ManagerCreationError("InvalidProxyEnvironmentVariable \"" + variable.name +
                             "\": " + std::string(reason));
}

bool isSchemeChar(char c) {
  return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of a leading "scheme://", or 0 when the value does not start with one.
std::size_t schemeLength(std::string_view value) {
  std::size_t colon = value.find("://");
  if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(value[0])) return 0;
  if (!std::all_of(value.begin(), value.begin() + colon, isSchemeChar)) return 0;
  return colon + 1;
}

std::uint16_t parsePort(const Variable& variable, std::string_view digits) {
  // Covers both "proxy" and "proxy:", and applies to https_proxy as well, since the proxy itself
  // is reached over http.
  if (digits.empty()) return 80;
  unsigned port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Checking `end` rejects trailing characters, as in "80x"; `ec` catches a missing number and one
  // too large for unsigned.
  if (ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
    invalid(variable, "the port is not a number from 1 to 65535");
  }
  return static_cast<std::uint16_t>(port);
}

Proxy parseProxy(const Variable& variable) {
  std::string_view rest = variable.value;
  if (std::size_t n = schemeLength(rest); n != 0) {
    if (!equalsIgnoringCase(rest.substr(0, n), "http:")) {
      invalid(variable, "only the scheme http: is supported");
    }
    rest.remove_prefix(n + 2);
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view tail = rest.substr(authority.size());
  if (!tail.empty() && tail != "/") invalid(variable, "a proxy URL has no path, query or fragment");

  Proxy proxy;
  // The last "@" ends the userinfo and the first colon inside it ends the user name, so
  // "u:p@q:r@proxy" gives user "u", password "p@q:r" and host "proxy". Percent-decoding comes
  // after the split, so an encoded colon or "@" does not act as a separator.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    std::size_t colon = userinfo.find(':');
    proxy.user = percentDecode(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) proxy.password = percentDecode(userinfo.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) invalid(variable, "no host is given");
  // A bracketed host ends after its "]", because the colons inside belong to the address. For
  // "[::1]:3128" the bracket is at 4, hostEnd becomes 5, the host is "[::1]" with its brackets,
  // and ":3128" is left for the port.
  std::size_t hostEnd = authority.front() == '[' ? authority.find(']') : authority.find(':');
  if (authority.front() == '[') {
    if (hostEnd == std::string_view::npos) invalid(variable, "the IPv6 address has no \"]\"");
    ++hostEnd;
  }
  proxy.host = std::string(authority.substr(0, hostEnd));
  if (proxy.host.empty() || proxy.host == "[]") invalid(variable, "no host is given");
  // Without a port hostEnd is npos, and substr throws for a start beyond the end, so it is capped
  // at the size.
  std::string_view afterHost = authority.substr(std::min(hostEnd, authority.size()));
  if (!afterHost.empty() && afterHost.front() != ':') invalid(variable, "junk after the host");
  proxy.port = parsePort(variable, afterHost.empty() ? afterHost : afterHost.substr(1));
  return proxy;
}

std::optional<Proxy> readProxy(const std::vector<std::string>& environment, std::string_view name) {
  std::optional<Variable> variable = lookupVariable(environment, name);
  // An empty value, as with "http_proxy=", means no proxy.
  if (!variable || variable->value.empty()) return std::nullopt;
  return parseProxy(*variable);
}

// Entries are trimmed, stripped of leading dots and lowercased, and empty ones are dropped:
// ".Example.com, ,foo" gives "example.com" and "foo". proxyFor lowercases the host to match.
std::vector<std::string> readNoProxy(const std::vector<std::string>& environment) {
  std::vector<std::string> suffixes;
  std::optional<Variable> variable = lookupVariable(environment, "no_proxy");
  if (!variable) return suffixes;
  std::string_view list = variable->value;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = trimBlanks(list.substr(0, comma));
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    while (!item.empty() && item.front() == '.') item.remove_prefix(1);
    if (!item.empty()) suffixes.push_back(toLowerAscii(item));
  }
  return suffixes;
}

bool matchesSuffix(std::string_view host, std::string_view suffix) {
  if (suffix == "*" || host == suffix) return true;
  // The suffix has to begin at a label boundary: "example.com" covers "api.example.com" but not
  // "badexample.com". The strict size comparison keeps the index before the suffix from wrapping
  // below zero.
  return host.size() > suffix.size() && host.ends_with(suffix) &&
         host[host.size() - suffix.size() - 1] == '.';
}

}  // namespace

const std::optional<Proxy>& ProxySettings::proxyFor(Scheme scheme, std::string_view host) const {
  // Static because the function returns a reference, which has to outlive the call. The other
  // return refers to a member, so it is valid only as long as these settings.
  static const std::optional<Proxy> direct;
  const std::optional<Proxy>& proxy = scheme == Scheme::Https ? https : http;
  if (!proxy) return direct;
  std::string lowered = toLowerAscii(host);
  for (const std::string& suffix : noProxy) {
    if (matchesSuffix(lowered, suffix)) return direct;
  }
  return proxy;
}

ProxySettings readProxySettings(const std::vector<std::string>& environment) {
  // Both proxies are parsed whatever scheme is used later, so a malformed https_proxy also stops a
  // client that only speaks http.
  return ProxySettings{readProxy(environment, "http_proxy"), readProxy(environment, "https_proxy"),
                       readNoProxy(environment)};
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  // The array ends with a null pointer. Entries are copied, so later changes to the environment do
  // not affect the result.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace http::detail
