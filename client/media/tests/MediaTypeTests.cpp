/*
 * Checks parsing, rendering and matching of media types against fixed tables of header strings. A
 * parse case sends its input through parseAccept and compares both the rendered header and the
 * parameter list, so a value that renders well but is stored wrongly still fails. The match table
 * parses both of its strings the same way before comparing them, so its rows rely on the parsing
 * that the earlier table pins down. No state is shared between tests, and they can run in any
 * order.
 */
#include "media/MediaType.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace media {
namespace {

TEST(CIString, KeepsItsLettersAndComparesFolded) {
  const CIString mixed("Text-XML");
  EXPECT_EQ(mixed.original(), "Text-XML");
  EXPECT_EQ(mixed.foldedCase(), "text-xml");
  EXPECT_EQ(mixed, CIString("TEXT-xml"));
  EXPECT_NE(mixed, CIString("text-html"));
  EXPECT_LT(CIString("B"), CIString("c"));
}

// Length counts as well as letters, so a prefix is unequal. The last pair is the UTF-8 form of a
// small and a capital e with acute accent: they differ in the second byte only, and those bytes
// are not ASCII letters.
TEST(EqualsIgnoringCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(equalsIgnoringCase("Content-Type", "content-TYPE"));
  EXPECT_TRUE(equalsIgnoringCase("", ""));
  EXPECT_FALSE(equalsIgnoringCase("Content-Type", "Content-Typ"));
  EXPECT_FALSE(equalsIgnoringCase("Content-Type", "Content_Type"));
  EXPECT_FALSE(equalsIgnoringCase("\xc3\xa9", "\xc3\x89"));  // no folding beyond ASCII
}

TEST(MediaType, MadeFromMainAndSubTypeHasNoParameters) {
  const MediaType m = mediaType("text", "xml");
  EXPECT_EQ(m.mainType.original(), "text");
  EXPECT_EQ(m.subType.original(), "xml");
  EXPECT_TRUE(m.parameters.empty());
  EXPECT_EQ(renderHeader(m), "text/xml");
}

struct ParseCase {
  std::string input;
  // The header form of the parsed type (original letters, parameters sorted by name), or
  // nullopt when the value must be rejected.
  std::optional<std::string> headerForm;
  // Compared as a vector, so the order matters: list the entries sorted by name, not in input
  // order.
  std::vector<std::pair<std::string, std::string>> parameters;  // folded name, original value
};

class ParseAccept : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAccept, GivesTheTypeOrRejects) {
  const ParseCase& c = GetParam();
  const std::optional<MediaType> parsed = parseAccept(c.input);
  // ASSERT leaves the test body when parser and table disagree, so past this line both optionals
  // are full or both empty, and the dereferences below the early return are sound.
  ASSERT_EQ(parsed.has_value(), c.headerForm.has_value()) << '"' << c.input << '"';
  if (!parsed) return;
  EXPECT_EQ(renderHeader(*parsed), *c.headerForm);
  std::vector<std::pair<std::string, std::string>> parameters;
  for (const auto& [name, value] : parsed->parameters) {
    parameters.emplace_back(name.foldedCase(), value.original());
  }
  EXPECT_EQ(parameters, c.parameters);
}

// Some rows fix less obvious rules. In "text/xml;a=1;A=2" the two names fold to the same key, so
// one entry remains, with the first spelling and the last value: "a=2". "x=a=b" splits at its
// first equals sign, leaving "a=b" as the value. Quotes stay part of a value. An empty value is
// accepted, but an empty name, a missing equals sign or a trailing semicolon rejects the whole
// input.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAccept,
    testing::Values(
        ParseCase{"text/xml", "text/xml", {}}, ParseCase{"TEXT/XML", "TEXT/XML", {}},
        ParseCase{"Text/Xml", "Text/Xml", {}},
        ParseCase{"text/xml; charset=UTF-8", "text/xml;charset=UTF-8", {{"charset", "UTF-8"}}},
        ParseCase{"application/json;charset=utf-8",
                  "application/json;charset=utf-8",
                  {{"charset", "utf-8"}}},
        ParseCase{" \ttext/xml\t ", "text/xml", {}},
        ParseCase{
            "text/xml \t; Charset = utf-8 ", "text/xml;Charset=utf-8", {{"charset", "utf-8"}}},
        ParseCase{"text/xml;b=2;a=1", "text/xml;a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"text/xml;a=1;A=2", "text/xml;a=2", {{"a", "2"}}},
        ParseCase{"text/xml;charset=", "text/xml;charset=", {{"charset", ""}}},
        ParseCase{
            "text/xml;charset=\"utf-8\"", "text/xml;charset=\"utf-8\"", {{"charset", "\"utf-8\""}}},
        ParseCase{"text/xml;x=a=b", "text/xml;x=a=b", {{"x", "a=b"}}}, ParseCase{"*/*", "*/*", {}},
        ParseCase{"", std::nullopt, {}}, ParseCase{" \t", std::nullopt, {}},
        ParseCase{"xml", std::nullopt, {}}, ParseCase{"text/", std::nullopt, {}},
        ParseCase{"/xml", std::nullopt, {}}, ParseCase{"/", std::nullopt, {}},
        ParseCase{"text/xml;", std::nullopt, {}}, ParseCase{"text/xml; ", std::nullopt, {}},
        ParseCase{";text/xml", std::nullopt, {}}, ParseCase{"text/xml;charset", std::nullopt, {}},
        ParseCase{"text/xml;=utf-8", std::nullopt, {}},
        ParseCase{"text/xml;charset=utf-8;", std::nullopt, {}}));

TEST(RenderHeader, JoinsSeveralTypesWithCommas) {
  EXPECT_EQ(renderHeader(std::vector<MediaType>{}), "");
  EXPECT_EQ(renderHeader(std::vector<MediaType>{mediaType("text", "xml")}), "text/xml");
  EXPECT_EQ(renderHeader(std::vector<MediaType>{mediaType("text", "xml"),
                                                *parseAccept("application/json; charset=utf-8")}),
            "text/xml,application/json;charset=utf-8");
}

struct MatchCase {
  std::string have;
  std::string accepted;
  bool expected;
};

class Matches : public testing::TestWithParam<MatchCase> {};

TEST_P(Matches, ComparesFoldedNamesAndAcceptedParameters) {
  const MatchCase& c = GetParam();
  const std::optional<MediaType> have = parseAccept(c.have);
  const std::optional<MediaType> accepted = parseAccept(c.accepted);
  // Both strings must parse, so a malformed row fails here rather than counting as a mismatch.
  ASSERT_TRUE(have && accepted);
  EXPECT_EQ(matches(*have, *accepted), c.expected) << c.have << " against " << c.accepted;
}

// A wildcard widens only the accepted side. Parameters are demanded only by the accepted side too:
// an extra charset on the left is ignored, while a charset missing there fails the match. Values
// compare without case, so "UTF-8" satisfies "utf-8" but "latin1" does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matches,
    testing::Values(MatchCase{"text/xml", "text/xml", true},
                    MatchCase{"TEXT/XML", "text/xml", true},
                    MatchCase{"Text/Xml", "text/xml", true},
                    MatchCase{"text/xml; charset=UTF-8", "text/xml", true},
                    MatchCase{"application/xml", "text/xml", false},
                    MatchCase{"text/html", "text/xml", false},
                    MatchCase{"application/octet-stream", "text/xml", false},
                    MatchCase{"*/*", "text/xml", false}, MatchCase{"text/*", "text/xml", false},
                    MatchCase{"text/xml", "*/*", true}, MatchCase{"text/html", "text/*", true},
                    MatchCase{"image/png", "text/*", false},
                    MatchCase{"text/xml", "text/xml;charset=utf-8", false},
                    MatchCase{"text/xml;charset=UTF-8", "text/xml;charset=utf-8", true},
                    MatchCase{"text/xml;charset=latin1", "text/xml;charset=utf-8", false}));

}  // namespace
}  // namespace media
