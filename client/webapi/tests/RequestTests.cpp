#include "webapi/Request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "webapi/tests/Printers.hpp"

namespace webapi {
namespace {

TEST(DefaultRequest, IsAnEmptyGetOverHttp11) {
  const Request& r = defaultRequest();
  EXPECT_EQ(r.requestPath, "");
  EXPECT_TRUE(r.requestQueryString.empty());
  EXPECT_FALSE(r.requestBody.has_value());
  EXPECT_TRUE(r.requestAccept.empty());
  EXPECT_TRUE(r.requestHeaders.empty());
  EXPECT_EQ(r.requestHttpVersion, (http::HttpVersion{1, 1}));
  EXPECT_EQ(r.requestMethod, "GET");
  EXPECT_EQ(&defaultRequest(), &r);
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
  const std::vector<QueryItem> expected{
      {"first", "1"}, {"empty", ""}, {"absent", std::nullopt}, {"blank", "a b"}};
  EXPECT_EQ(r.requestQueryString, expected);
  r.requestQueryString = before.requestQueryString;
  EXPECT_EQ(r, before);
}

}  // namespace
}  // namespace webapi
