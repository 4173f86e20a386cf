#include "webapi/ServantError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/Sink.hpp"

namespace webapi {
namespace {

Response notFound() {
  return Response{http::Status{404, "Not Found"},
                  {{"Content-Type", "text/xml"}, {"Content-Length", "5"}},
                  http::HttpVersion{1, 1},
                  http::Bytes("oops!")};
}

const std::string kNotFound =
    "Response {responseStatusCode = Status {statusCode = 404, statusMessage = \"Not Found\"}, "
    "responseHeaders = fromList [(\"Content-Type\",\"text/xml\"),(\"Content-Length\",\"5\")], "
    "responseHttpVersion = HTTP/1.1, responseBody = \"oops!\"}";

struct ShowCase {
  ServantError error;
  std::string shown;
};

class ShowServantError : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowServantError, GivesTheConstructorAndItsFieldsOnOneLine) {
  EXPECT_EQ(show(GetParam().error), GetParam().shown);
}

TEST_P(ShowServantError, IsParenthesisedAtPrecedence11AndStreamsIntoASink) {
  std::string streamed = "> ";
  {
    text::StringSink sink(streamed);
    showsPrec(11, GetParam().error, sink);
    sink.put('|');
    showsPrec(10, GetParam().error, sink);
  }
  EXPECT_EQ(streamed, "> (" + GetParam().shown + ")|" + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowServantError,
    ::testing::Values(
        ShowCase{FailureResponse{notFound()}, "FailureResponse (" + kNotFound + ")"},
        ShowCase{UnsupportedContentType{*media::parseAccept("application/json; charset=utf-8"),
                                        notFound()},
                 "UnsupportedContentType application/json;charset=utf-8 (" + kNotFound + ")"},
        ShowCase{InvalidContentTypeHeader{notFound()},
                 "InvalidContentTypeHeader (" + kNotFound + ")"},
        ShowCase{DecodeFailure{"bad \"xml\"", notFound()},
                 "DecodeFailure \"bad \\\"xml\\\"\" (" + kNotFound + ")"},
        ShowCase{ConnectionError{"ConnectionFailure: caf\u00e9\n"},
                 "ConnectionError \"ConnectionFailure: caf\\233\\n\""},
        // Inside a response every text is a byte literal: the two bytes of an e-acute stay two.
        ShowCase{FailureResponse{Response{http::Status{500, "Caf\u00e9"},
                                          {},
                                          http::HttpVersion{1, 0},
                                          http::Bytes(std::string_view("\xc3\xa9\x31\x00", 4))}},
                 "FailureResponse (Response {responseStatusCode = Status {statusCode = 500, "
                 "statusMessage = \"Caf\\195\\169\"}, responseHeaders = fromList [], "
                 "responseHttpVersion = HTTP/1.0, responseBody = \"\\195\\169\\&1\\NUL\"})"}));

}  // namespace
}  // namespace webapi
