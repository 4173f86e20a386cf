// The request that a Location asks for: either HttpException or a GET with a path, from which
// the credentials of the Location are gone, which keeps the Authorization and Cookie headers
// only on the same origin, and whose own URL leads back to the same request.
#include <curl/curl.h>

#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.hpp"
#include "http/Curl.hpp"
#include "http/Failure.hpp"
#include "http/Redirect.hpp"

namespace {

using fuzzsupport::require;

const http::Request& originalRequest() {
  static const http::Request request{
      "GET",
      http::Scheme::Https,
      "eutils.example",
      443,
      "/entrez/eutils/efetch.fcgi?id=1",
      {{"Authorization", "Basic dTpw"}, {"Cookie", "a=b"}, {"X-Kept", "1"}}};
  return request;
}

// Whether libcurl finds a user name or a password in `url`.
bool hasCredentials(const std::string& url) {
  const http::detail::UrlPtr parsed = http::detail::parseUrl(url);
  if (!parsed) return false;
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
    char* value = nullptr;
    const CURLUcode rc = curl_url_get(parsed.get(), part, &value, 0);
    curl_free(value);
    if (rc == CURLUE_OK) return true;
  }
  return false;
}

bool sameRequestLine(const http::Request& a, const http::Request& b) {
  return a.method == b.method && a.scheme == b.scheme && a.host == b.host && a.port == b.port &&
         a.target == b.target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const http::Request& from = originalRequest();
  http::Request to;
  try {
    to = http::detail::redirectedRequest(from, fuzzsupport::bytesOf(data, size));
  } catch (const http::HttpException&) {
    return 0;
  }
  require(to.method == "GET", "a redirect is followed with GET");
  require(!to.host.empty() && to.host.find('@') == std::string::npos, "the host is only a host");
  require(to.target.starts_with('/'), "the target is a path");
  const std::string url = http::detail::requestUrl(to);
  require(!hasCredentials(url), "the credentials of a Location are dropped");

  const bool sameOrigin = to.scheme == from.scheme && to.port == from.port &&
                          fuzzsupport::asciiCaseEqual(to.host, from.host);
  const http::Headers expected = sameOrigin ? from.headers : http::Headers{{"X-Kept", "1"}};
  require(to.headers == expected, "credential headers are kept only on the same origin");

  const http::Request again = http::detail::redirectedRequest(from, url);
  require(sameRequestLine(again, to), "the URL of the redirected request leads to it again");
  return 0;
}
