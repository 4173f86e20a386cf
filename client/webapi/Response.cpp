/*
 * Turns the HTTP client's response into the record that the response check works on, and writes
 * that record as text. The conversion uses its argument up, moving status, headers and body out of
 * it. The text goes piece by piece into a sink through small writers for the parts, so the order
 * of calls in showsPrec is the order of the fields.
 */
#include "webapi/Response.hpp"

#include <utility>

#include "text/Show.hpp"

namespace webapi {
namespace {

void showInt(int n, text::Sink& out) {
  out.append(std::to_string(n));
}

void showStatus(const http::Status& status, text::Sink& out) {
  out.append("Status {statusCode = ");
  showInt(status.statusCode, out);
  out.append(", statusMessage = ");
  text::showByteLiteral(status.statusMessage, out);
  out.put('}');
}

void showHeaders(const http::Headers& headers, text::Sink& out) {
  out.append("fromList [");
  // The comma goes before every pair but the first, so no headers give "fromList []".
  for (auto header = headers.begin(); header != headers.end(); ++header) {
    if (header != headers.begin()) out.put(',');
    out.put('(');
    text::showByteLiteral(header->first, out);
    out.put(',');
    text::showByteLiteral(header->second, out);
    out.put(')');
  }
  out.put(']');
}

void showVersion(const http::HttpVersion& version, text::Sink& out) {
  out.append("HTTP/");
  showInt(version.major, out);
  out.put('.');
  showInt(version.minor, out);
}

}  // namespace

Response fromHttpResponse(http::Response&& response) {
  return Response{std::move(response.status), std::move(response.headers), response.version,
                  std::move(response.body)};
}

void showsPrec(int precedence, const Response& response, text::Sink& out) {
  // A precedence equal to kAppPrec adds no parentheses; one more, as for a constructor's argument,
  // does.
  text::showParen(precedence > text::kAppPrec, out, [&] {
    out.append("Response {responseStatusCode = ");
    showStatus(response.responseStatusCode, out);
    out.append(", responseHeaders = ");
    showHeaders(response.responseHeaders, out);
    out.append(", responseHttpVersion = ");
    showVersion(response.responseHttpVersion, out);
    out.append(", responseBody = ");
    text::showByteLiteral(response.responseBody.view(), out);
    out.put('}');
  });
}

}  // namespace webapi
