#pragma once
// The kinds of failure of an exchange and the text forms of the exceptions that report them.
#include <string>
#include <string_view>

#include "http/Manager.hpp"

namespace http::detail {

enum class FailureKind {
  ConnectionFailure,       // refused, unresolvable, reset or closed before the response head
  ConnectionTimeout,       // no connection within the response timeout
  ResponseTimeout,         // connected, but no complete response head within the timeout
  TlsFailure,              // handshake, untrusted or expired certificate, wrong host name
  InvalidStatusLine,       // the first line of the answer is not an HTTP/1.x status line
  InvalidHeader,           // a header line of the response head is malformed
  IncompleteHeaders,       // the connection ended inside the response head
  NoResponseDataReceived,  // the server closed the connection without answering
  TooManyRedirects,
  InvalidRedirect,  // a Location that is no http or https URL
  IncompleteBody,   // the connection ended before the announced body
  InvalidChunkedBody,
  InvalidGzip,
  InternalException,  // any other failure that libcurl reports
};

std::string_view kindName(FailureKind kind);

// `Request {method = "GET", url = "https://host:port/path?query"}`
std::string requestText(const Request& request);
// The request's URL: the port is left out when it is the scheme's default.
std::string requestUrl(const Request& request);

// HttpExceptionRequest <request> (<Kind> "<message>")
HttpException httpException(const Request& request, FailureKind kind, std::string_view message);
// BodyReadError <request> "<message>"
BodyReadError bodyReadError(const Request& request, std::string_view message);

}  // namespace http::detail
