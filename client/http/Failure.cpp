/*
 * Builds the text of the exceptions that report a failed exchange: the request, the kind of
 * failure and a message, with strings written as literals. Both exception builders go through
 * requestText and so through requestUrl. The exchange also gives requestUrl's result to libcurl,
 * so a change there alters what is requested, not only what is reported.
 */
#include "http/Failure.hpp"

#include "text/Show.hpp"
#include "text/Sink.hpp"

namespace http::detail {

namespace {

std::string literal(std::string_view bytes) {
  std::string out;
  {
    text::StringSink sink(out);
    text::showByteLiteral(bytes, sink);
    sink.flush();
  }
  return out;
}

}  // namespace

std::string_view kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConnectionFailure:
      return "ConnectionFailure";
    case FailureKind::ConnectionTimeout:
      return "ConnectionTimeout";
    case FailureKind::ResponseTimeout:
      return "ResponseTimeout";
    case FailureKind::TlsFailure:
      return "TlsFailure";
    case FailureKind::InvalidStatusLine:
      return "InvalidStatusLine";
    case FailureKind::InvalidHeader:
      return "InvalidHeader";
    case FailureKind::IncompleteHeaders:
      return "IncompleteHeaders";
    case FailureKind::NoResponseDataReceived:
      return "NoResponseDataReceived";
    case FailureKind::TooManyRedirects:
      return "TooManyRedirects";
    case FailureKind::InvalidRedirect:
      return "InvalidRedirect";
    case FailureKind::IncompleteBody:
      return "IncompleteBody";
    case FailureKind::InvalidChunkedBody:
      return "InvalidChunkedBody";
    case FailureKind::InvalidGzip:
      return "InvalidGzip";
    case FailureKind::InternalException:
      return "InternalException";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "InternalException";
}

std::string requestUrl(const Request& request) {
  bool tls = request.scheme == Scheme::Https;
  std::string url = tls ? "https://" : "http://";
  bool ipv6 = request.host.find(':') != std::string::npos && !request.host.starts_with('[');
  url += ipv6 ? "[" + request.host + "]" : request.host;
  // The default depends on the scheme: 443 is dropped for https but written out for http.
  if (request.port != (tls ? 443 : 80)) url += ":" + std::to_string(request.port);
  url += request.target.empty() ? "/" : request.target;
  return url;
}

std::string requestText(const Request& request) {
  return "Request {method = " + literal(request.method) +
         ", url = " + literal(requestUrl(request)) + "}";
}

HttpException httpException(const Request& request, FailureKind kind, std::string_view message) {
  return HttpException("HttpExceptionRequest " + requestText(request) + " (" +
                       std::string(kindName(kind)) + " " + literal(message) + ")");
}

BodyReadError bodyReadError(const Request& request, std::string_view message) {
  return BodyReadError("BodyReadError " + requestText(request) + " " + literal(message));
}

}  // namespace http::detail
