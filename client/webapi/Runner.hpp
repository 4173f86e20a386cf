#pragma once
// Sending a finished request and checking its answer.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "http/Manager.hpp"
#include "media/MediaType.hpp"
#include "webapi/ContentTypes.hpp"
#include "webapi/Request.hpp"
#include "webapi/Response.hpp"
#include "webapi/ServantError.hpp"

namespace webapi {

using Scheme = http::Scheme;

struct BaseUrl {
  Scheme baseUrlScheme;
  std::string baseUrlHost;
  int baseUrlPort;
  std::string baseUrlPath;  // put in front of the request's path as it is
  bool operator==(const BaseUrl&) const = default;
};

struct ClientEnv {
  http::Manager manager;
  BaseUrl baseUrl;
  std::optional<http::CookieJar> cookieJar;
};

// The HTTP request as sent: the connection from the base URL; the target is the base path
// followed by the request's path (with a "/" in front when the whole lacks one) and, when
// there are query items, "?" and the items joined by "&", each the encoded name and, when it
// has a value, "=" and the encoded value; the headers are "Accept" with the accepted media
// types (left out when there are none), then the request's own headers. The HTTP client speaks
// HTTP/1.1 and sends no body, which is all that any request of this layer asks for. A port
// outside 0..65535 throws http::HttpException (InvalidUrlException), like any URL that the HTTP
// client cannot use.
http::Request toHttpRequest(const Request& request, const BaseUrl& baseUrl);

// Sends the request through the manager and reads the whole response. The HTTP client's own
// exception becomes ConnectionError with its text; every other exception passes. A final
// status outside 200..299 gives FailureResponse.
std::variant<ServantError, Response> performRequest(
    const Request& request, const http::Manager& manager, const BaseUrl& baseUrl,
    const std::optional<http::CookieJar>& cookieJar);

// The media type of the first header named Content-Type (in any letter case), or
// application/octet-stream when there is none; nullopt when its value does not parse.
std::optional<media::MediaType> checkContentTypeHeader(const Response& response);

template <class T>
std::variant<ServantError, T> failWith(ServantError error) {
  return std::variant<ServantError, T>(std::in_place_index<0>, std::move(error));
}

// The response check of an endpoint that accepts ContentType and yields T: Content-Type read,
// matched against the accepted media types in order, the body decoded by the first match.
template <class ContentType, class T>
std::variant<ServantError, T> decodeResponse(Response&& response) {
  std::optional<media::MediaType> type = checkContentTypeHeader(response);
  if (!type) return failWith<T>(InvalidContentTypeHeader{std::move(response)});
  for (const media::MediaType& accepted : Accept<ContentType>::contentTypes()) {
    if (!media::matches(*type, accepted)) continue;
    Unrendered<T> decoded =
        MimeUnrender<ContentType, T>::mimeUnrender(std::move(response.responseBody));
    if (decoded.index() == 0) {
      return failWith<T>(DecodeFailure{std::get<0>(std::move(decoded)), std::move(response)});
    }
    return std::variant<ServantError, T>(std::in_place_index<1>, std::get<1>(std::move(decoded)));
  }
  return failWith<T>(UnsupportedContentType{std::move(*type), std::move(response)});
}

}  // namespace webapi
