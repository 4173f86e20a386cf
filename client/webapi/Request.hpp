#pragma once
// The request record that the request-building steps work on. A request is a value: every step
// returns a new request and leaves the one it was given as it was.
#include <memory>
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

// The accepted media types of a request: an immutable sequence that lives until the program
// ends and is shared, not owned, by every request that carries it, so that copying a request
// never copies media types. Never null.
using AcceptSequence = std::shared_ptr<const std::vector<media::MediaType>>;

// The constant itself, without a copy: it must outlive every request that carries it.
inline AcceptSequence shareConstant(const std::vector<media::MediaType>& constant) {
  return AcceptSequence(AcceptSequence(), &constant);
}

// The shared empty sequence.
AcceptSequence noAcceptedTypes();

struct Request {
  std::string requestPath;  // percent-encoded; each segment behind a "/"
  std::vector<QueryItem> requestQueryString;
  std::optional<RequestBody> requestBody;
  AcceptSequence requestAccept = noAcceptedTypes();
  http::Headers requestHeaders;
  http::HttpVersion requestHttpVersion{1, 1};
  std::string requestMethod = "GET";
  // Field by field; the accepted media types by what they are, not by where they live.
  bool operator==(const Request& other) const;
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
