#pragma once
// The request record that the request-building steps work on. A request is a value: every step
// returns a new request and leaves the one it was given as it was.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/Manager.hpp"
#include "media/MediaType.hpp"

namespace webapi {

// Unicode text, held as UTF-8.
using Text = std::string;

// One item of the query: name and optional value, plain UTF-8 bytes, percent-encoded only when
// the request is sent. An absent value ("name") differs from an empty one ("name=").
struct QueryItem {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const QueryItem&) const = default;
};

struct RequestBody {
  std::string bytes;
  media::MediaType mediaType;
  bool operator==(const RequestBody&) const = default;
};

struct Request {
  std::string requestPath;  // percent-encoded; each segment behind a "/"
  std::vector<QueryItem> requestQueryString;
  std::optional<RequestBody> requestBody;
  std::vector<media::MediaType> requestAccept;
  http::Headers requestHeaders;
  http::HttpVersion requestHttpVersion{1, 1};
  std::string requestMethod = "GET";
  bool operator==(const Request&) const = default;
};

// The empty starting request: no path, no query, no body, nothing accepted, no headers,
// HTTP/1.1, GET.
const Request& defaultRequest();

// "/" and the percent-encoded segment appended to the path. The segment keeps A-Z, a-z, 0-9 and
// "-_.~:@&=+$,"; a "/" inside it is encoded, so it stays one segment.
Request appendToPath(std::string_view segment, Request request);

// One item appended at the end of the query.
Request appendToQueryString(std::string_view name, std::optional<std::string_view> value,
                            Request request);

}  // namespace webapi
