#pragma once
// The error value of a request action, and its text form.
#include <string>
#include <variant>

#include "media/MediaType.hpp"
#include "text/Sink.hpp"
#include "webapi/Response.hpp"

namespace webapi {

// The final status was outside 200..299.
struct FailureResponse {
  Response response;
  bool operator==(const FailureResponse&) const = default;
};

// The body could not be decoded into the result type.
struct DecodeFailure {
  std::string message;  // UTF-8
  Response response;
  bool operator==(const DecodeFailure&) const = default;
};

// The response's media type is none of those the endpoint accepts.
struct UnsupportedContentType {
  media::MediaType mediaType;
  Response response;
  bool operator==(const UnsupportedContentType&) const = default;
};

// The Content-Type header could not be parsed.
struct InvalidContentTypeHeader {
  Response response;
  bool operator==(const InvalidContentTypeHeader&) const = default;
};

// The HTTP client failed; the message is the text form of its exception, UTF-8.
struct ConnectionError {
  std::string message;
  bool operator==(const ConnectionError&) const = default;
};

using ServantError = std::variant<FailureResponse, DecodeFailure, UnsupportedContentType,
                                  InvalidContentTypeHeader, ConnectionError>;

// The constructor's name and its fields, in parentheses at precedence 11 or more. Streamed, so
// that a large body is never held twice.
void showsPrec(int precedence, const ServantError& error, text::Sink& out);
std::string show(const ServantError& error);

}  // namespace webapi
