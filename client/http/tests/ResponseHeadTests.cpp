// Reading a response head from the lines that libcurl hands on.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "http/ResponseHead.hpp"

namespace {

using http::detail::ResponseHead;

struct StatusLineCase {
  std::string line;
  std::optional<http::detail::StatusLine> parsed;
};

void PrintTo(const StatusLineCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class StatusLineTest : public testing::TestWithParam<StatusLineCase> {};

TEST_P(StatusLineTest, Parses) {
  const StatusLineCase& c = GetParam();
  std::optional<http::detail::StatusLine> parsed = http::detail::parseStatusLine(c.line);
  ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
  if (parsed) {
    EXPECT_EQ(parsed->version, c.parsed->version);
    EXPECT_EQ(parsed->status, c.parsed->status);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, StatusLineTest,
                         testing::Values(StatusLineCase{"HTTP/1.1 200 OK", {{{1, 1}, {200, "OK"}}}},
                                         StatusLineCase{"HTTP/1.0 404 Not Found",
                                                        {{{1, 0}, {404, "Not Found"}}}},
                                         StatusLineCase{"HTTP/1.1 500 ", {{{1, 1}, {500, ""}}}},
                                         StatusLineCase{"HTTP/1.1 299", {{{1, 1}, {299, ""}}}},
                                         StatusLineCase{"HTTP/1.1 200  two  blanks ",
                                                        {{{1, 1}, {200, " two  blanks "}}}},
                                         StatusLineCase{"HTTP/1.1 20", std::nullopt},
                                         StatusLineCase{"HTTP/1.1 2000 OK", std::nullopt},
                                         StatusLineCase{"HTTP/1.1 2x0 OK", std::nullopt},
                                         StatusLineCase{"HTTP/11 200 OK", std::nullopt},
                                         StatusLineCase{"http/1.1 200 OK", std::nullopt},
                                         StatusLineCase{"ICY 200 OK", std::nullopt}));

struct HeadCase {
  std::string name;
  std::vector<std::string> lines;  // as libcurl passes them
  ResponseHead::Line last;         // what the last line yields
  bool complete;
  http::Status status;
  http::Headers headers;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.name;
}

class HeadTest : public testing::TestWithParam<HeadCase> {};

TEST_P(HeadTest, Assembles) {
  const HeadCase& c = GetParam();
  ResponseHead head;
  ResponseHead::Line last = ResponseHead::Line::Accepted;
  for (const std::string& line : c.lines) last = head.take(line);
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(head.complete(), c.complete);
  if (last == ResponseHead::Line::Accepted) {
    EXPECT_EQ(head.statusLine().status, c.status);
    EXPECT_EQ(head.headers(), c.headers);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Heads, HeadTest,
    testing::Values(HeadCase{"Final",
                             {"HTTP/1.1 200 OK\r\n", "A: 1\r\n", "a:2\r\n", "B:\t x y \t\r\n",
                              "C:\r\n", "\r\n"},
                             ResponseHead::Line::Accepted,
                             true,
                             {200, "OK"},
                             {{"A", "1"}, {"a", "2"}, {"B", "x y"}, {"C", ""}}},
                    HeadCase{"NotYetComplete",
                             {"HTTP/1.1 200 OK\r\n", "A: 1\r\n"},
                             ResponseHead::Line::Accepted,
                             false,
                             {200, "OK"},
                             {{"A", "1"}}},
                    HeadCase{"InterimDropped",
                             {"HTTP/1.1 103 Early Hints\r\n", "Link: </a>\r\n", "\r\n",
                              "HTTP/1.1 204 No Content\r\n", "\r\n"},
                             ResponseHead::Line::Accepted,
                             true,
                             {204, "No Content"},
                             {}},
                    HeadCase{"FoldedLineContinuesTheValue",
                             {"HTTP/1.1 200 OK\r\n", "A: one\r\n", "  two\r\n", "\r\n"},
                             ResponseHead::Line::Accepted,
                             true,
                             {200, "OK"},
                             {{"A", "one two"}}},
                    HeadCase{"TrailersAreNotPartOfTheHead",
                             {"HTTP/1.1 200 OK\r\n", "\r\n", "X-Trailer: t\r\n", "\r\n"},
                             ResponseHead::Line::Accepted,
                             true,
                             {200, "OK"},
                             {}},
                    HeadCase{"BadStatusLine",
                             {"HTTP/1.1 OK\r\n"},
                             ResponseHead::Line::InvalidStatusLine,
                             false,
                             {},
                             {}},
                    HeadCase{"NoColon",
                             {"HTTP/1.1 200 OK\r\n", "garbage\r\n"},
                             ResponseHead::Line::InvalidHeader,
                             false,
                             {},
                             {}},
                    HeadCase{"BlankInName",
                             {"HTTP/1.1 200 OK\r\n", "Bad Name: x\r\n"},
                             ResponseHead::Line::InvalidHeader,
                             false,
                             {},
                             {}},
                    HeadCase{"FoldedFirstLine",
                             {"HTTP/1.1 200 OK\r\n", " x\r\n"},
                             ResponseHead::Line::InvalidHeader,
                             false,
                             {},
                             {}}),
    [](const auto& info) { return info.param.name; });

TEST(ResponseHead, FindsTheFirstHeaderOfANameInAnyCase) {
  ResponseHead head;
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "content-type: text/html\r\n",
                           "Content-Type: text/xml\r\n", "\r\n"}) {
    head.take(line);
  }
  EXPECT_EQ(head.find("CONTENT-TYPE"), "text/html");
  EXPECT_EQ(head.find("Location"), std::nullopt);
}

}  // namespace
