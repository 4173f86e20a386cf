#pragma once
// The response record handed to the response check, and its text form.
#include <string>

#include "http/Manager.hpp"
#include "text/Sink.hpp"

namespace webapi {

struct Response {
  http::Status responseStatusCode;
  http::Headers responseHeaders;  // in the order received
  http::HttpVersion responseHttpVersion;
  http::Bytes responseBody;
  bool operator==(const Response&) const = default;
};

// Takes the parts of the HTTP client's response over, the body without copying it.
Response fromHttpResponse(http::Response&& response);

// "Response {responseStatusCode = Status {...}, responseHeaders = fromList [...],
// responseHttpVersion = HTTP/1.1, responseBody = "..."}", in parentheses at precedence 11 or more.
void showsPrec(int precedence, const Response& response, text::Sink& out);

}  // namespace webapi
