/*
 * Turns a finished request and a base URL into the HTTP client's request, sends it and sorts the
 * outcome into a response or an error value. performRequest gets the target, headers and
 * connection from toHttpRequest, and passes the answer on only when its status lies in 200..299.
 * The media type of an answer is read separately, by checkContentTypeHeader.
 */
#include "webapi/Runner.hpp"

#include "text/Show.hpp"
#include "webapi/PercentEncoding.hpp"

namespace webapi {
namespace {

std::string target(const Request& request, const BaseUrl& baseUrl) {
  std::string target = baseUrl.baseUrlPath + request.requestPath;
  // Without a base path or segments the target is empty, and front() on it would be undefined, so
  // emptiness is tested first; the result is "/".
  if (target.empty() || target.front() != '/') target.insert(target.begin(), '/');
  for (auto item = request.requestQueryString.begin(); item != request.requestQueryString.end();
       ++item) {
    target += item == request.requestQueryString.begin() ? '?' : '&';
    percentEncode(item->name, "", target);
    if (item->value) {
      target += '=';
      percentEncode(*item->value, "", target);
    }
  }
  return target;
}

}  // namespace

http::Request toHttpRequest(const Request& request, const BaseUrl& baseUrl) {
  http::Request out;
  // Built before the port check because the exception's text quotes it.
  out.target = target(request, baseUrl);
  if (baseUrl.baseUrlPort < 0 || baseUrl.baseUrlPort > 65535) {
    const std::string url = (baseUrl.baseUrlScheme == Scheme::Https ? "https://" : "http://") +
                            baseUrl.baseUrlHost + ":" + std::to_string(baseUrl.baseUrlPort) +
                            out.target;
    throw http::HttpException(
        "InvalidUrlException " +
        text::renderToString([&](text::Sink& sink) { text::showByteLiteral(url, sink); }, "") +
        " \"Invalid port\"");
  }
  out.method = request.requestMethod;
  out.scheme = baseUrl.baseUrlScheme;
  out.host = baseUrl.baseUrlHost;
  // Lossless after the range check above; without that, 65536 would wrap to port 0.
  out.port = static_cast<std::uint16_t>(baseUrl.baseUrlPort);
  if (!request.requestAccept->empty()) {
    out.headers.emplace_back("Accept", media::renderHeader(*request.requestAccept));
  }
  out.headers.insert(out.headers.end(), request.requestHeaders.begin(),
                     request.requestHeaders.end());
  return out;
}

std::variant<ServantError, Response> performRequest(
    const Request& request, const http::Manager& manager, const BaseUrl& baseUrl,
    const std::optional<http::CookieJar>& cookieJar) {
  // The jar is a handle: this copy shares the cookies of the environment's jar.
  std::optional<http::CookieJar> jar = cookieJar;
  Response response;
  try {
    // Building the request stays inside the try, so a bad port also comes back as ConnectionError.
    response =
        fromHttpResponse(manager.httpLbs(toHttpRequest(request, baseUrl), jar ? &*jar : nullptr));
  } catch (const http::HttpException& e) {
    return ServantError(ConnectionError{e.what()});
  }
  const int code = response.responseStatusCode.statusCode;
  if (code < 200 || code > 299) return ServantError(FailureResponse{std::move(response)});
  return std::variant<ServantError, Response>(std::in_place_index<1>, std::move(response));
}

std::optional<media::MediaType> checkContentTypeHeader(const Response& response) {
  static const media::MediaType octetStream = media::mediaType("application", "octet-stream");
  for (const auto& [name, value] : response.responseHeaders) {
    // The first such header decides, even when its value does not parse and a later one would.
    if (media::equalsIgnoringCase(name, "Content-Type")) return media::parseAccept(value);
  }
  return octetStream;
}

}  // namespace webapi
