// The parts of the runner that need no network: the request as it goes to the HTTP client, and
// the response check.
#include "webapi/Runner.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "webapi/tests/PlainText.hpp"

namespace webapi {
namespace {

using fixtures::PlainText;

struct TargetCase {
  std::string basePath;
  std::string requestPath;
  std::vector<QueryItem> query;
  std::string target;
};

class WireTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WireTarget, JoinsPathsAndRendersTheQuery) {
  const TargetCase& c = GetParam();
  Request r = defaultRequest();
  r.requestPath = c.requestPath;
  r.requestQueryString = c.query;
  const BaseUrl base{Scheme::Https, "example.org", 443, c.basePath};
  EXPECT_EQ(toHttpRequest(r, base).target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WireTarget,
    ::testing::Values(
        TargetCase{"entrez/eutils",
                   "/efetch.fcgi",
                   {{"db", "pubmed"}, {"retmode", "xml"}, {"id", "31059770"}, {"id", ""}},
                   "/entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id="},
        TargetCase{"entrez/eutils", "/esearch.fcgi", {}, "/entrez/eutils/esearch.fcgi"},
        TargetCase{"/entrez", "/esearch.fcgi", {}, "/entrez/esearch.fcgi"},
        TargetCase{"", "/esearch.fcgi", {}, "/esearch.fcgi"}, TargetCase{"", "", {}, "/"},
        TargetCase{"base", "", {{"a", "1"}}, "/base?a=1"},
        TargetCase{"entrez/eutils/", "/x", {}, "/entrez/eutils//x"},
        TargetCase{"", "/s", {{"term", "lung caf\u00e9"}}, "/s?term=lung%20caf%C3%A9"},
        TargetCase{"", "/s", {{"term", "a&b=c+d"}}, "/s?term=a%26b%3Dc%2Bd"},
        TargetCase{"",
                   "/s",
                   {{"term", "AZaz09-_.~/:@$,?#%"}},
                   "/s?term=AZaz09-_.~%2F%3A%40%24%2C%3F%23%25"},
        TargetCase{"",
                   "/s",
                   {{"na me", "v"}, {"flag", std::nullopt}, {"e", ""}},
                   "/s?na%20me=v&flag&e="}));

TEST(WireRequest, TakesConnectionMethodAndAcceptFromTheRecordAndBase) {
  Request r = defaultRequest();
  r.requestMethod = "GET";
  r.requestAccept = std::make_shared<const std::vector<media::MediaType>>(
      std::vector{media::mediaType("text", "xml"), *media::parseAccept("text/html;level=1")});
  r.requestHeaders = {{"X-Extra", "1"}};
  const http::Request wire = toHttpRequest(r, BaseUrl{Scheme::Http, "127.0.0.1", 8080, ""});
  EXPECT_EQ(wire.method, "GET");
  EXPECT_EQ(wire.scheme, http::Scheme::Http);
  EXPECT_EQ(wire.host, "127.0.0.1");
  EXPECT_EQ(wire.port, 8080);
  EXPECT_EQ(wire.headers,
            (http::Headers{{"Accept", "text/xml,text/html;level=1"}, {"X-Extra", "1"}}));

  EXPECT_TRUE(
      toHttpRequest(defaultRequest(), BaseUrl{Scheme::Https, "h", 443, ""}).headers.empty());
}

TEST(WireRequest, RefusesAPortOutsideItsRange) {
  for (const int port : {-1, 65536}) {
    EXPECT_THROW(toHttpRequest(defaultRequest(), BaseUrl{Scheme::Http, "h", port, ""}),
                 http::HttpException);
  }
  EXPECT_EQ(toHttpRequest(defaultRequest(), BaseUrl{Scheme::Http, "h", 65535, ""}).port, 65535);
}

Response responseWith(http::Headers headers, std::string_view body = "body") {
  return Response{http::Status{200, "OK"}, std::move(headers), http::HttpVersion{1, 1},
                  http::Bytes(body)};
}

struct CheckCase {
  http::Headers headers;
  std::optional<std::string> mediaType;  // header form, or nullopt for an unreadable one
};

class ContentTypeHeader : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ContentTypeHeader, ReadsTheFirstContentTypeOrDefaults) {
  const std::optional<media::MediaType> type =
      checkContentTypeHeader(responseWith(GetParam().headers));
  ASSERT_EQ(type.has_value(), GetParam().mediaType.has_value());
  if (type) {
    EXPECT_EQ(media::renderHeader(*type), *GetParam().mediaType);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeHeader,
    ::testing::Values(
        CheckCase{{}, "application/octet-stream"},
        CheckCase{{{"X-Other", "text/xml"}}, "application/octet-stream"},
        CheckCase{{{"Content-Type", "text/xml"}}, "text/xml"},
        CheckCase{{{"content-type", "text/xml; charset=UTF-8"}}, "text/xml;charset=UTF-8"},
        CheckCase{{{"CONTENT-TYPE", "*/*"}}, "*/*"},
        CheckCase{{{"Content-Type", "text/html"}, {"Content-Type", "text/xml"}}, "text/html"},
        CheckCase{{{"Content-Type", ""}}, std::nullopt},
        CheckCase{{{"Content-Type", "xml"}}, std::nullopt},
        CheckCase{{{"Content-Type", "text/xml;"}}, std::nullopt},
        CheckCase{{{"Content-Type", "xml"}, {"Content-Type", "text/xml"}}, std::nullopt}));

using Outcome = std::variant<ServantError, std::string>;

TEST(DecodeResponse, WalksTheAcceptedTypesAndDecodesTheFirstMatch) {
  const Response plain = responseWith({{"Content-Type", "TEXT/PLAIN; charset=utf-8"}});
  EXPECT_EQ((decodeResponse<PlainText, std::string>(Response(plain))), Outcome("body"));
  // The second accepted type, text/*, takes what the first does not.
  const Response csv = responseWith({{"Content-Type", "text/csv"}});
  EXPECT_EQ((decodeResponse<PlainText, std::string>(Response(csv))), Outcome("body"));
}

TEST(DecodeResponse, ReportsEachFailureWithTheWholeResponse) {
  const Response json = responseWith({{"Content-Type", "application/json"}});
  EXPECT_EQ(
      (decodeResponse<PlainText, std::string>(Response(json))),
      Outcome(ServantError(UnsupportedContentType{media::mediaType("application", "json"), json})));

  const Response none = responseWith({});
  EXPECT_EQ((decodeResponse<PlainText, std::string>(Response(none))),
            Outcome(ServantError(
                UnsupportedContentType{media::mediaType("application", "octet-stream"), none})));

  const Response invalid = responseWith({{"Content-Type", "text/plain;"}});
  EXPECT_EQ((decodeResponse<PlainText, std::string>(Response(invalid))),
            Outcome(ServantError(InvalidContentTypeHeader{invalid})));

  const Response refused = responseWith({{"Content-Type", "text/plain"}}, "!body");
  EXPECT_EQ((decodeResponse<PlainText, std::string>(Response(refused))),
            Outcome(ServantError(DecodeFailure{"refused", refused})));
}

}  // namespace
}  // namespace webapi
