#pragma once
// The request that a redirect asks for.
#include <string_view>

#include "http/Manager.hpp"

namespace http::detail {

// The GET request for `location` (an absolute URL, as libcurl resolved it against the request's
// URL). Credentials in it are dropped; headers that carry credentials are dropped too when
// the redirect leaves the request's origin. Throws HttpException (InvalidRedirect) for a URL
// that is not http or https.
Request redirectedRequest(const Request& from, std::string_view location);

}  // namespace http::detail
