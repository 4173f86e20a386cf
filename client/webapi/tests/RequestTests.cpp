/*
 * Checks the empty starting request, the equality of requests and the two steps that append to
 * one. The step tests rest on that equality: they copy a request beforehand, compare it
 * afterwards, then put the changed field back and compare the rest in one go. A field that
 * operator== left out would go unnoticed there, so a table of changed requests tests the fields
 * one by one.
 */
#include "webapi/Request.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webapi/tests/Printers.hpp"

namespace webapi {
namespace {

TEST(DefaultRequest, IsAnEmptyGetOverHttp11) {
  const Request& r = defaultRequest();
  EXPECT_EQ(r.requestPath, "");
  EXPECT_TRUE(r.requestQueryString.empty());
  EXPECT_FALSE(r.requestBody.has_value());
  EXPECT_TRUE(r.requestAccept->empty());
  EXPECT_EQ(r.requestAccept.get(), noAcceptedTypes().get());
  EXPECT_TRUE(r.requestHeaders.empty());
  EXPECT_EQ(r.requestHttpVersion, (http::HttpVersion{1, 1}));
  EXPECT_EQ(r.requestMethod, "GET");
  EXPECT_EQ(&defaultRequest(), &r);
}

using MediaTypes = std::vector<media::MediaType>;

// Makes a new vector at each call, so that equal contents can sit at different addresses.
AcceptSequence sequenceOf(MediaTypes types) {
  return std::make_shared<const MediaTypes>(std::move(types));
}

// defaultRequest with exactly one field changed, for each of the seven fields.
std::vector<std::pair<std::string, Request>> oneFieldChanged() {
  std::vector<std::pair<std::string, Request>> rows;
  // The reference lasts until the next row is added, as the vector may then move its elements; use
  // it within the same statement.
  const auto row = [&rows](std::string field) -> Request& {
    return rows.emplace_back(std::move(field), defaultRequest()).second;
  };
  row("path").requestPath = "/x";
  row("query").requestQueryString = {{"a", std::nullopt}};
  row("body").requestBody = RequestBody{"b", media::mediaType("text", "plain")};
  row("accept").requestAccept = sequenceOf({media::mediaType("a", "b")});
  row("headers").requestHeaders = {{"X-A", "1"}};
  row("version").requestHttpVersion = {1, 0};
  row("method").requestMethod = "POST";
  return rows;
}

TEST(RequestEquality, TellsApartRequestsThatDifferInOneField) {
  for (const auto& [field, changed] : oneFieldChanged()) {
    SCOPED_TRACE(field);
    // Inequality is tested in both orders, and the copy shows that a changed request still equals
    // its like.
    EXPECT_NE(changed, defaultRequest());
    EXPECT_NE(defaultRequest(), changed);
    EXPECT_EQ(changed, Request(changed));
  }
}

TEST(RequestEquality, ComparesTheAcceptedTypesByContentNotByPlace) {
  Request a = defaultRequest();
  a.requestAccept = sequenceOf({media::mediaType("text", "xml")});
  Request b = defaultRequest();
  b.requestAccept = sequenceOf({media::mediaType("text", "xml")});
  // Without different addresses the equality below would prove nothing about content.
  ASSERT_NE(a.requestAccept.get(), b.requestAccept.get());
  EXPECT_EQ(a, b);

  b.requestAccept = sequenceOf({media::mediaType("text", "xml"), media::mediaType("text", "html")});
  EXPECT_NE(a, b);
  // A fresh empty sequence must equal the shared one of the default request.
  a.requestAccept = sequenceOf({});
  EXPECT_EQ(a, defaultRequest());
}

struct PathCase {
  std::vector<std::string> segments;
  std::string path;
};

class AppendToPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(AppendToPath, EncodesEachSegmentBehindASlash) {
  Request r = defaultRequest();
  for (const std::string& segment : GetParam().segments) r = appendToPath(segment, r);
  EXPECT_EQ(r.requestPath, GetParam().path);
}

// The "/" inside a segment becomes %2F, while the joining ones stay. U+00E9 is two UTF-8 bytes,
// hence %C3%A9. The explicit length 3 keeps the leading zero byte, which would otherwise end the
// string. An empty segment still adds its "/".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendToPath,
    ::testing::Values(PathCase{{"efetch.fcgi"}, "/efetch.fcgi"},
                      PathCase{{"esearch.fcgi"}, "/esearch.fcgi"}, PathCase{{"a", "b"}, "/a/b"},
                      PathCase{{"a b/c"}, "/a%20b%2Fc"}, PathCase{{":@&=+$,"}, "/:@&=+$,"},
                      PathCase{{"AZaz09-_.~"}, "/AZaz09-_.~"}, PathCase{{"\u00e9"}, "/%C3%A9"},
                      PathCase{{"%?#;'\""}, "/%25%3F%23%3B%27%22"},
                      PathCase{{std::string("\x00\x7f\xff", 3)}, "/%00%7F%FF"},
                      PathCase{{""}, "/"}));

TEST(AppendToPath, ChangesOnlyThePathOfANewRequest) {
  Request given = defaultRequest();
  given.requestQueryString = {{"q", "1"}};
  given.requestMethod = "POST";
  const Request before = given;
  Request appended = appendToPath("x", given);
  EXPECT_EQ(given, before);
  EXPECT_EQ(appended.requestPath, "/x");
  // With the path put back, one comparison covers the other six fields.
  appended.requestPath = before.requestPath;
  EXPECT_EQ(appended, before);
}

TEST(AppendToQueryString, AppendsAtTheEndKeepingAbsentAndEmptyApart) {
  Request given = defaultRequest();
  given.requestPath = "/p";
  given = appendToQueryString("first", "1", given);
  const Request before = given;

  Request r = appendToQueryString("empty", "", given);
  r = appendToQueryString("absent", std::nullopt, r);
  r = appendToQueryString("blank", "a b", r);

  EXPECT_EQ(given, before);
  // The order is that of the calls, and "a b" keeps its space because encoding waits until
  // sending.
  const std::vector<QueryItem> expected{
      {"first", "1"}, {"empty", ""}, {"absent", std::nullopt}, {"blank", "a b"}};
  EXPECT_EQ(r.requestQueryString, expected);
  r.requestQueryString = before.requestQueryString;
  EXPECT_EQ(r, before);
}

}  // namespace
}  // namespace webapi
