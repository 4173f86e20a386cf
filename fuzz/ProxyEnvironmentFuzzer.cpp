// Proxy settings from environment entries, one per line of the input: reading them either
// succeeds or throws ManagerCreationError; what it reads is well formed; and the choice between
// proxy and direct for a host follows the no_proxy rule: "*" or a suffix that is the host itself
// or one of its parent domains, in any letter case. Credentials change nothing of what is read
// or said: with every user name and password blotted out, the outcome and its message are the
// same.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.hpp"
#include "http/Proxy.hpp"

namespace {

using fuzzsupport::require;
using http::detail::Proxy;
using http::detail::ProxySettings;

void checkProxy(const std::optional<Proxy>& proxy) {
  if (!proxy) return;
  require(!proxy->host.empty() && proxy->host != "[]", "a proxy has a host");
  require(proxy->host.find_first_of("/?#@") == std::string::npos, "the host is only a host");
  if (proxy->host.front() == '[') {
    require(proxy->host.back() == ']', "an IPv6 host keeps both brackets");
  } else {
    require(proxy->host.find(':') == std::string::npos, "the port is not part of the host");
  }
  require(proxy->port != 0, "the port is 1 to 65535");
}

bool suffixApplies(std::string_view host, std::string_view suffix) {
  if (suffix == "*") return true;
  if (host.size() < suffix.size()) return false;
  const std::string_view end = host.substr(host.size() - suffix.size());
  return fuzzsupport::asciiCaseEqual(end, suffix) &&
         (host.size() == suffix.size() || host[host.size() - suffix.size() - 1] == '.');
}

void checkChoice(const ProxySettings& settings, http::Scheme scheme, std::string_view host) {
  const std::optional<Proxy>& configured =
      scheme == http::Scheme::Https ? settings.https : settings.http;
  bool direct = !configured.has_value();
  for (const std::string& suffix : settings.noProxy) direct = direct || suffixApplies(host, suffix);
  const std::optional<Proxy>& chosen = settings.proxyFor(scheme, host);
  require(chosen.has_value() != direct, "no_proxy decides between proxy and direct");
  if (chosen) require(&*chosen == &*configured, "the proxy is the one of the scheme");
}

// The entry with the user information of its value (from behind "://", or from the start, up to
// the last "@" before the path) overwritten letter by letter, but for the colons that part user
// name and password.
std::string withCredentialsBlotted(std::string entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string::npos) return entry;
  const std::size_t scheme = entry.find("://", equals + 1);
  const std::size_t start = scheme == std::string::npos ? equals + 1 : scheme + 3;
  const std::size_t end = std::min(entry.find_first_of("/?#", start), entry.size());
  const std::size_t at = end == start ? std::string::npos : entry.rfind('@', end - 1);
  if (at == std::string::npos || at < start) return entry;
  std::replace_if(
      entry.begin() + static_cast<std::ptrdiff_t>(start),
      entry.begin() + static_cast<std::ptrdiff_t>(at), [](char c) { return c != ':'; }, 'u');
  return entry;
}

struct Outcome {
  std::optional<ProxySettings> settings;
  std::string error;
};

Outcome read(const std::vector<std::string>& environment) {
  try {
    return {http::detail::readProxySettings(environment), {}};
  } catch (const http::ManagerCreationError& e) {
    return {std::nullopt, e.what()};
  }
}

bool sameServer(const std::optional<Proxy>& a, const std::optional<Proxy>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->host == b->host && a->port == b->port && a->user.has_value() == b->user.has_value() &&
         a->password.has_value() == b->password.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string host = in.ConsumeRandomLengthString(64);
  const http::Scheme scheme = in.ConsumeBool() ? http::Scheme::Https : http::Scheme::Http;
  const std::string entries = in.ConsumeRemainingBytesAsString();
  std::vector<std::string> environment;
  std::vector<std::string> blotted;
  for (std::string_view line : fuzzsupport::linesOf(entries)) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    environment.emplace_back(line);
    blotted.push_back(withCredentialsBlotted(environment.back()));
  }

  const Outcome outcome = read(environment);
  const Outcome withoutCredentials = read(blotted);
  require(outcome.error == withoutCredentials.error, "an error never tells the credentials");
  if (!outcome.settings) return 0;
  require(withoutCredentials.settings.has_value(), "credentials never make settings invalid");
  const ProxySettings& settings = *outcome.settings;
  require(sameServer(settings.http, withoutCredentials.settings->http) &&
              sameServer(settings.https, withoutCredentials.settings->https),
          "credentials change nothing but themselves");
  checkProxy(settings.http);
  checkProxy(settings.https);
  for (const std::string& suffix : settings.noProxy) {
    require(!suffix.empty() && suffix.front() != '.', "a suffix is a name without leading dots");
    require(suffix.find(',') == std::string::npos, "a suffix is one item of the list");
    require(suffix.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos,
            "a suffix is lower case");
    checkChoice(settings, http::Scheme::Http, suffix);
  }
  checkChoice(settings, scheme, host);
  return 0;
}
