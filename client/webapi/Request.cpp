#include "webapi/Request.hpp"

#include "webapi/PercentEncoding.hpp"

namespace webapi {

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
  request.requestQueryString.push_back(
      QueryItem{std::string(name), value ? std::optional<std::string>(*value) : std::nullopt});
  return request;
}

}  // namespace webapi
