// Unicode texts: UTF-8 decoded to code points, codes above 255 in decimal, bad sequences as
// U+FFFD; and the string-returning forms with their following text.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceRender.hpp"

namespace {

// Table-driven checks of the literal renderer against expected strings written out by hand, so
// they do not depend on referenceLiteral being right. Rows of UTF-8 bytes and rows of code points
// carry an input plus the character that follows it, and go through the helpers that give the
// renderer a sink with exactly the room it reserves. Rows for the string-returning forms hold text
// that is already rendered, and their test only compares. The constant stands for an end with
// nothing behind it, where no closing \& is wanted.
constexpr int kNone = text::kNothingFollows;

// The input comes from a plain char literal, so it would end at an embedded zero byte. A hex
// escape swallows all hex digits behind it, which is why rows split the literal before a character
// such as 1, A or 5; H is no hex digit and can stay attached. The following character only
// influences the end of the output and is not itself written.
struct Utf8Row {
  std::string utf8;
  int next;
  std::string expected;
};

// Must stay in the namespace of the row type, because googletest finds it by argument-dependent
// lookup. The following character is printed as a number, so '7' shows up as 55.
void PrintTo(const Utf8Row& row, std::ostream* os) {
  *os << testing::PrintToString(row.utf8) << " next " << row.next;
}

// Shared by the valid and the invalid rows. How many bytes one replacement covers depends on how
// far a sequence could still have been completed: F0 9F 98 before "1" is one good start and gives
// a single \65533, while in E0 80 80 the second byte can never follow E0, so the three bytes give
// three.
class Utf8Text : public testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Text, RendersItsCodePoints) {
  const Utf8Row& row = GetParam();
  EXPECT_EQ(texttest::renderUtf8(row.utf8, row.next), row.expected);
}

// Rows sit on the first and last code of the encoded lengths, where a wrong range check would
// show. For E2 80 93 the payload bits are 2, 0 and 0x13, so the code is 2 * 4096 + 0 * 64 + 19 =
// 8211. A digit behind it needs \&, or \8211 and 1 would read back as \82111; the letter A needs
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Valid, Utf8Text,
    testing::Values(Utf8Row{"", kNone, ""},
                    Utf8Row{"plain \"q\" \\ \n", kNone, "plain \\\"q\\\" \\\\ \\n"},
                    Utf8Row{"\xC3\xA9", kNone, "\\233"},        // U+00E9, one code below 256
                    Utf8Row{"\xC2\x80", kNone, "\\128"},        // smallest two-byte form
                    Utf8Row{"\xDF\xBF", kNone, "\\2047"},       // largest two-byte form
                    Utf8Row{"\xE0\xA0\x80", kNone, "\\2048"},   // smallest three-byte form
                    Utf8Row{"\xE2\x80\x93", kNone, "\\8211"},   // EN DASH
                    Utf8Row{"\xED\x9F\xBF", kNone, "\\55295"},  // just below the surrogates
                    Utf8Row{"\xEE\x80\x80", kNone, "\\57344"},  // just above them
                    Utf8Row{"\xEF\xBF\xBD", kNone, "\\65533"},  // U+FFFD itself
                    Utf8Row{"\xF0\x90\x80\x80", kNone, "\\65536"},
                    Utf8Row{"\xF0\x9F\x98\x80", kNone, "\\128512"},
                    Utf8Row{"\xF4\x8F\xBF\xBF", kNone, "\\1114111"},  // U+10FFFF
                    Utf8Row{"\xE2\x80\x93"
                            "1",
                            kNone, "\\8211\\&1"},
                    Utf8Row{"\xE2\x80\x93"
                            "A",
                            kNone, "\\8211A"},
                    Utf8Row{"\xE2\x80\x93", '7', "\\8211\\&"},
                    Utf8Row{"\xE2\x80\x93\xC3\xA9", kNone, "\\8211\\233"},
                    Utf8Row{"\x0EH\xE2\x80\x93", kNone, "\\SO\\&H\\8211"},
                    Utf8Row{"a\xC3\xA9"
                            "5b",
                            kNone, "a\\233\\&5b"}));

// One U+FFFD for each longest start of a sequence that cannot be completed.
INSTANTIATE_TEST_SUITE_P(
    Invalid, Utf8Text,
    testing::Values(Utf8Row{"\x80", kNone, "\\65533"},                        // lone continuation
                    Utf8Row{"\xBF\x80", kNone, "\\65533\\65533"},             // two of them
                    Utf8Row{"\xC0\x80", kNone, "\\65533\\65533"},             // overlong NUL
                    Utf8Row{"\xC1\xBF", kNone, "\\65533\\65533"},             // overlong two-byte
                    Utf8Row{"\xE0\x80\x80", kNone, "\\65533\\65533\\65533"},  // overlong 3
                    Utf8Row{"\xE0\x9F\xBF", kNone, "\\65533\\65533\\65533"},
                    Utf8Row{"\xF0\x80\x80\x80", kNone, "\\65533\\65533\\65533\\65533"},
                    Utf8Row{"\xF0\x8F\xBF\xBF", kNone, "\\65533\\65533\\65533\\65533"},
                    Utf8Row{"\xED\xA0\x80", kNone, "\\65533\\65533\\65533"},  // U+D800
                    Utf8Row{"\xED\xBF\xBF", kNone, "\\65533\\65533\\65533"},  // U+DFFF
                    Utf8Row{"\xF4\x90\x80\x80", kNone, "\\65533\\65533\\65533\\65533"},
                    Utf8Row{"\xF5\x80\x80\x80", kNone, "\\65533\\65533\\65533\\65533"},
                    Utf8Row{"\xF8\x88\x80\x80\x80", kNone, "\\65533\\65533\\65533\\65533\\65533"},
                    Utf8Row{"\xFE", kNone, "\\65533"}, Utf8Row{"\xFF", kNone, "\\65533"},
                    Utf8Row{"\xC3", kNone, "\\65533"},  // truncated at the end
                    Utf8Row{"\xE2\x80", kNone, "\\65533"},
                    Utf8Row{"\xF0\x9F\x98", kNone, "\\65533"},
                    Utf8Row{"\xE2\x80"
                            "A",
                            kNone, "\\65533A"},  // cut short by ASCII
                    Utf8Row{"\xF0\x9F\x98"
                            "1",
                            kNone, "\\65533\\&1"},
                    Utf8Row{"\xE2(\xA1", kNone, "\\65533(\\65533"},
                    Utf8Row{"\xE2\x80\xC3\xA9", kNone, "\\65533\\233"},  // a new start cuts it
                    Utf8Row{"\xC3", '4', "\\65533\\&"},
                    Utf8Row{"\x80"
                            "0",
                            kNone, "\\65533\\&0"}));

// The inner braces in the rows list the codes one by one, so values that are no valid characters
// can be given too.
struct CodesRow {
  std::u32string codes;
  int next;
  std::string expected;
};

// Gives only the number of codes; the rendered text in the failure message tells the rows apart.
void PrintTo(const CodesRow& row, std::ostream* os) {
  *os << row.codes.size() << " codes, next " << row.next;
}

class CodeSequence : public testing::TestWithParam<CodesRow> {};

// No decoding takes place here, so a failure points at the escaping or the look-ahead between
// neighbouring codes.
TEST_P(CodeSequence, RendersEachCode) {
  const CodesRow& row = GetParam();
  EXPECT_EQ(texttest::renderCodes(row.codes, row.next), row.expected);
}

// The largest value, 0xFFFFFFFF, has to come out as 4294967295; going through a signed 32-bit
// number would turn it into -1.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodeSequence,
    testing::Values(CodesRow{U"", kNone, ""}, CodesRow{U"a\"b\\", kNone, "a\\\"b\\\\"},
                    CodesRow{{0x2013, U'1'}, kNone, "\\8211\\&1"},
                    CodesRow{{0xE9, 0xE9}, kNone, "\\233\\233"},
                    CodesRow{{0x2013}, '0', "\\8211\\&"}, CodesRow{{0x0E, U'H'}, kNone, "\\SO\\&H"},
                    CodesRow{{0x0E}, 'H', "\\SO\\&"},
                    CodesRow{{0xD800}, kNone, "\\55296"},  // a lone surrogate is just a code
                    CodesRow{{0x10FFFF}, kNone, "\\1114111"},
                    CodesRow{{0xFFFFFFFF}, '9', "\\4294967295\\&"}));

// The rendering call is an argument of the row, so it runs while the parameter list is built,
// before the test body.
struct StringFormRow {
  std::string rendered;
  std::string expected;
};

// The input is no longer known at this point, so the expected text identifies the row.
void PrintTo(const StringFormRow& row, std::ostream* os) {
  *os << testing::PrintToString(row.expected);
}

class StringForm : public testing::TestWithParam<StringFormRow> {};

// The following text matters twice: its first character decides whether \& is needed, and then all
// of it is appended raw, so a line break or the byte FF in it stays unescaped.
TEST_P(StringForm, AppendsTheFollowingTextUnchanged) {
  EXPECT_EQ(GetParam().rendered, GetParam().expected);
}

// Code 0x0E before H becomes \SO\&H, since \SOH would mean code 1. Code 1 before H is simply
// \SOHH, with no separator. A double quote is escaped in the string form but left bare in the
// single-character form.
INSTANTIATE_TEST_SUITE_P(
    LitStringAndLitChar, StringForm,
    testing::Values(StringFormRow{text::showLitString(U"", ""), ""},
                    StringFormRow{text::showLitString(U"", "\n\x01\xFF"), "\n\x01\xFF"},
                    StringFormRow{text::showLitString(U"a\"b", "\""), "a\\\"b\""},
                    StringFormRow{text::showLitString(std::u32string{0xE9}, "7x"), "\\233\\&7x"},
                    StringFormRow{text::showLitString(std::u32string{0xE9}, "A"), "\\233A"},
                    StringFormRow{text::showLitString(std::u32string{0x2013}, "2"), "\\8211\\&2"},
                    StringFormRow{text::showLitString(std::u32string{0x0E}, "H"), "\\SO\\&H"},
                    StringFormRow{text::showLitString(std::u32string{0x0E}, "Hx\n"), "\\SO\\&Hx\n"},
                    StringFormRow{text::showLitChar(0xE9, "7"), "\\233\\&7"},
                    StringFormRow{text::showLitChar(0xE9, ""), "\\233"},
                    StringFormRow{text::showLitChar(0x0E, "H"), "\\SO\\&H"},
                    StringFormRow{text::showLitChar(0x01, "H"), "\\SOHH"},
                    StringFormRow{text::showLitChar(U'"', "x"), "\"x"},
                    StringFormRow{text::showLitChar(U'\\', ""), "\\\\"},
                    StringFormRow{text::showLitChar(0x7F, "1"), "\\DEL1"},
                    StringFormRow{text::showLitChar(0x10FFFF, "0"), "\\1114111\\&0"}));

// The closing quote stands between the last code and the text behind the literal, so a digit there
// calls for no \&: byte E9 followed by 7 gives "\233"7. The byte form takes E9 directly as 233,
// whereas the text form reaches the same number by decoding C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Literals, StringForm,
    testing::Values(
        StringFormRow{
            text::renderToString([](text::Sink& out) { text::showByteLiteral("\xE9", out); }, "7"),
            "\"\\233\"7"},
        StringFormRow{
            text::renderToString([](text::Sink& out) { text::showByteLiteral("", out); }, ""),
            "\"\""},
        StringFormRow{text::renderToString(
                          [](text::Sink& out) { text::showTextLiteral("\xE2\x80\x93", out); }, "1"),
                      "\"\\8211\"1"},
        StringFormRow{
            text::renderToString([](text::Sink& out) { text::showTextLiteral("a\"\xC3\xA9", out); },
                                 ""),
            "\"a\\\"\\233\""}));

}  // namespace
