#include "http/Redirect.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

#include "http/Ascii.hpp"
#include "http/Curl.hpp"
#include "http/Failure.hpp"

namespace http::detail {

namespace {

struct PartDeleter {
  void operator()(char* p) const { curl_free(p); }
};

std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return {};
  std::unique_ptr<char, PartDeleter> owned(raw);
  return owned.get();
}

// The host of a URL, an IPv6 address without its brackets.
std::string hostOf(CURLU* url) {
  std::string host = part(url, CURLUPART_HOST);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return host;
}

// The host as libcurl reads it in a URL of its own, which is how the next request is sent.
std::string hostAsSent(const std::string& host) {
  const bool ipv6 = host.find(':') != std::string::npos;
  UrlPtr url = parseUrl("http://" + (ipv6 ? "[" + host + "]" : host) + "/");
  return url ? hostOf(url.get()) : std::string();
}

bool sameOrigin(const Request& a, const Request& b) {
  return a.scheme == b.scheme && a.port == b.port && equalsIgnoringCase(a.host, b.host);
}

}  // namespace

Request redirectedRequest(const Request& from, std::string_view location) {
  UrlPtr url = parseUrl(std::string(location));
  if (!url) {
    // Not shown: the text may hold credentials.
    throw httpException(from, FailureKind::InvalidRedirect, "the Location is not a URL");
  }
  std::string scheme = toLowerAscii(part(url.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") {
    throw httpException(from, FailureKind::InvalidRedirect,
                        "not an http or https URL: " + scheme + ":");
  }
  Request to;
  to.method = "GET";
  to.scheme = scheme == "https" ? Scheme::Https : Scheme::Http;
  to.host = hostOf(url.get());
  // The host comes back percent-decoded: sent on, it would be read again ("%2E" as ".", "47" as
  // 0.0.0.47) and could name another host than the one the request carries.
  if (to.host.find('%') != std::string::npos || hostAsSent(to.host) != to.host) {
    throw httpException(from, FailureKind::InvalidRedirect,
                        "the Location's host is not a host name");
  }
  std::string port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::from_chars(port.data(), port.data() + port.size(), to.port);
  to.target = part(url.get(), CURLUPART_PATH);
  if (std::string query = part(url.get(), CURLUPART_QUERY); !query.empty())
    to.target += "?" + query;
  to.headers = from.headers;
  if (!sameOrigin(from, to)) {
    std::erase_if(to.headers, [](const Header& h) {
      return equalsIgnoringCase(h.first, "Authorization") || equalsIgnoringCase(h.first, "Cookie");
    });
  }
  return to;
}

}  // namespace http::detail
