/*
 * Builds requests by steps that take the request by value, change that copy and return it, with
 * path segments encoded at once and query items stored plain.
 */
#include "webapi/Request.hpp"

#include <tuple>

#include "webapi/PercentEncoding.hpp"

namespace webapi {

AcceptSequence noAcceptedTypes() {
  // Static because the returned handle points here without owning it.
  static const std::vector<media::MediaType> none;
  return shareConstant(none);
}

bool Request::operator==(const Request& other) const {
  const auto fields = [](const Request& r) {
    // Dereferencing relies on the handle never being null.
    return std::tie(r.requestPath, r.requestQueryString, r.requestBody, *r.requestAccept,
                    r.requestHeaders, r.requestHttpVersion, r.requestMethod);
  };
  return fields(*this) == fields(other);
}

const Request& defaultRequest() {
  static const Request request;
  return request;
}

Request appendToPath(std::string_view segment, Request request) {
  request.requestPath += '/';
  percentEncode(segment, ":@&=+$,", request.requestPath);
  return request;
}

Request appendToQueryString(std::string_view name, std::optional<std::string_view> value,
                            Request request) {
  // The views are copied into owned strings, so the item outlives the caller's text.
  request.requestQueryString.push_back(
      QueryItem{std::string(name), value ? std::optional<std::string>(*value) : std::nullopt});
  return request;
}

}  // namespace webapi
