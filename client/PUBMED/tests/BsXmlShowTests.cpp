// The text form of BsXml: the word, the body as a literal, parentheses above precedence 10,
// and the list form.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "PUBMED/BsXml.hpp"
#include "text/Show.hpp"

namespace {

using PUBMED::Client::BsXml;

// `expected` includes `following`; the sink form has no such argument, so the test appends it
// before comparing.
struct PrecRow {
  int precedence;
  std::string body;
  std::string following;
  std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter of a test.
void PrintTo(const PrecRow& row, std::ostream* os) {
  *os << "precedence " << row.precedence << " body " << testing::PrintToString(row.body);
}

class ShowsPrec : public testing::TestWithParam<PrecRow> {};

TEST_P(ShowsPrec, StringAndSinkFormsAgree) {
  const PrecRow& row = GetParam();
  const BsXml value{row.body};
  EXPECT_EQ(PUBMED::Client::showsPrec(row.precedence, value, row.following), row.expected);
  // Starting with text in the string shows that the sink appends and leaves what was there.
  std::string streamed = "before:";
  {
    text::StringSink sink(streamed);
    PUBMED::Client::showsPrec(row.precedence, value, sink);
  }
  EXPECT_EQ(streamed + row.following, "before:" + row.expected);
}

// 10 and 11 are the two sides of the limit for parentheses, and INT_MIN and INT_MAX check the
// comparison at the ends of int. In the last row the byte E9 is written in decimal as \233; the 7
// behind it stands outside the closing quote and parenthesis, so it needs no \& to keep it apart
// from the number.
INSTANTIATE_TEST_SUITE_P(
    Precedences, ShowsPrec,
    testing::Values(PrecRow{0, "", "", "BsXml \"\""}, PrecRow{11, "", "x", "(BsXml \"\")x"},
                    PrecRow{10, "a", "", "BsXml \"a\""}, PrecRow{11, "a", "", "(BsXml \"a\")"},
                    PrecRow{-1, "a", "", "BsXml \"a\""}, PrecRow{INT_MIN, "a", "!", "BsXml \"a\"!"},
                    PrecRow{INT_MAX, "a", "!", "(BsXml \"a\")!"},
                    PrecRow{12, "\xE9", "7", "(BsXml \"\\233\")7"}));

// The body's last byte is followed by the closing quote, whatever text comes after the value.
INSTANTIATE_TEST_SUITE_P(Bodies, ShowsPrec,
                         testing::Values(PrecRow{0, "a\"b\\", "", "BsXml \"a\\\"b\\\\\""},
                                         PrecRow{0, "\xC3\xA9", "", "BsXml \"\\195\\169\""},
                                         PrecRow{0,
                                                 "\xE9"
                                                 "7",
                                                 "", "BsXml \"\\233\\&7\""},
                                         PrecRow{0, "\xE9", "7", "BsXml \"\\233\"7"},
                                         PrecRow{0, "\x0E", "H", "BsXml \"\\SO\"H"},
                                         PrecRow{0, "\x0EH\x01H", "", "BsXml \"\\SO\\&H\\SOHH\""},
                                         PrecRow{0,
                                                 std::string("\0"
                                                             "1",
                                                             2),
                                                 "", "BsXml \"\\NUL1\""},
                                         PrecRow{0, "<a>\r\n\x7F\x1B' </a>", "\n",
                                                 "BsXml \"<a>\\r\\n\\DEL\\ESC' </a>\"\n"}));

// A default BsXml holds no bytes and still shows its pair of quotes.
TEST(Show, IsPrecedenceZeroWithNothingBehind) {
  EXPECT_EQ(PUBMED::Client::show(BsXml{}), "BsXml \"\"");
  EXPECT_EQ(PUBMED::Client::show(BsXml{std::string("x\n")}), "BsXml \"x\\n\"");
}

// Each round adds six bytes, 1.2 million in all, and the expected text grows in step. No \& is
// expected between rounds, since \SO is followed by < and not by H.
TEST(Show, KeepsEveryByteOfALargeBody) {
  std::string body;
  std::string rendered;
  for (int i = 0; i < 200000; ++i) {
    body += "<t>\xC3\xA9\x0E";
    rendered += "<t>\\195\\169\\SO";
  }
  EXPECT_EQ(PUBMED::Client::show(BsXml{body}), "BsXml \"" + rendered + "\"");
}

// One BsXml is made from each body; `expected` again ends with `following`.
struct ListRow {
  std::vector<std::string> bodies;
  std::string following;
  std::string expected;
};

void PrintTo(const ListRow& row, std::ostream* os) {
  *os << row.bodies.size() << " values, following " << testing::PrintToString(row.following);
}

class ShowList : public testing::TestWithParam<ListRow> {};

TEST_P(ShowList, BracketsCommasAndNoBlanks) {
  const ListRow& row = GetParam();
  std::vector<BsXml> values;
  // emplace_back calls the explicit constructor, which push_back of a std::string could not use.
  for (const std::string& body : row.bodies) values.emplace_back(body);
  EXPECT_EQ(PUBMED::Client::showList(values, row.following), row.expected);
  std::string streamed;
  {
    text::StringSink sink(streamed);
    PUBMED::Client::showList(values, sink);
  }
  EXPECT_EQ(streamed + row.following, row.expected);
}

// An empty list is just the brackets, and an empty body still counts as an element. Elements are
// rendered at precedence 0 and so have no parentheses. In "[BsXml \"\\233\"]1" the digit follows
// the bracket, outside the literal.
INSTANTIATE_TEST_SUITE_P(
    Lists, ShowList,
    testing::Values(ListRow{{}, "", "[]"}, ListRow{{}, "x", "[]x"},
                    ListRow{{"a", ""}, "", "[BsXml \"a\",BsXml \"\"]"},
                    ListRow{{"\xE9"}, "1", "[BsXml \"\\233\"]1"},
                    ListRow{{"1", "2", "3"}, "", "[BsXml \"1\",BsXml \"2\",BsXml \"3\"]"}));

}  // namespace
