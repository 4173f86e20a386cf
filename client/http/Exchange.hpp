#pragma once
// One exchange: a request sent on a pooled or new connection and its response read whole.
#include <optional>
#include <string>

#include "http/Manager.hpp"
#include "http/ManagerState.hpp"

namespace http::detail {

struct ExchangeResult {
  Response response;                // the body is empty when the answer is a redirect to follow
  std::optional<Request> redirect;  // the request that a followed redirect asks for
};

// Throws HttpException or BodyReadError. A 3xx answer with a Location is reported as a
// redirect only when `followRedirects` is set; otherwise it is the final response.
ExchangeResult exchange(const ManagerState& manager, const Request& request, CookieStore* jar,
                        bool followRedirects);

}  // namespace http::detail
