// The escape of every byte, and the "\&" that separates an escape from what follows it.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceRender.hpp"

namespace {

using texttest::renderBytes;

// One rendering: the input bytes, the code of the character that comes after them (or kNone), and
// the exact text expected. The bytes are a std::string so that a row can hold a NUL.
struct Row {
  std::string bytes;
  int next;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row. It
// names a failing row by its input and follower, the follower as a number because it may be
// negative or above 0xFF.
void PrintTo(const Row& row, std::ostream* os) {
  *os << testing::PrintToString(row.bytes) << " next " << row.next;
}

// Shared by the three tables below; each instantiation needs its own prefix to keep the test names
// distinct.
class EscapeRow : public testing::TestWithParam<Row> {};

TEST_P(EscapeRow, RendersAsTheTableSays) {
  const Row& row = GetParam();
  EXPECT_EQ(renderBytes(row.bytes, row.next), row.expected);
}

constexpr int kNone = text::kNothingFollows;

// One row per byte that does not stand for itself, apart from the numeric escapes.
INSTANTIATE_TEST_SUITE_P(
    SingleBytes, EscapeRow,
    testing::Values(
        Row{std::string(1, '\0'), kNone, "\\NUL"}, Row{"\x01", kNone, "\\SOH"},
        Row{"\x02", kNone, "\\STX"}, Row{"\x03", kNone, "\\ETX"}, Row{"\x04", kNone, "\\EOT"},
        Row{"\x05", kNone, "\\ENQ"}, Row{"\x06", kNone, "\\ACK"}, Row{"\x07", kNone, "\\a"},
        Row{"\x08", kNone, "\\b"}, Row{"\x09", kNone, "\\t"}, Row{"\x0A", kNone, "\\n"},
        Row{"\x0B", kNone, "\\v"}, Row{"\x0C", kNone, "\\f"}, Row{"\x0D", kNone, "\\r"},
        Row{"\x0E", kNone, "\\SO"}, Row{"\x0F", kNone, "\\SI"}, Row{"\x10", kNone, "\\DLE"},
        Row{"\x11", kNone, "\\DC1"}, Row{"\x12", kNone, "\\DC2"}, Row{"\x13", kNone, "\\DC3"},
        Row{"\x14", kNone, "\\DC4"}, Row{"\x15", kNone, "\\NAK"}, Row{"\x16", kNone, "\\SYN"},
        Row{"\x17", kNone, "\\ETB"}, Row{"\x18", kNone, "\\CAN"}, Row{"\x19", kNone, "\\EM"},
        Row{"\x1A", kNone, "\\SUB"}, Row{"\x1B", kNone, "\\ESC"}, Row{"\x1C", kNone, "\\FS"},
        Row{"\x1D", kNone, "\\GS"}, Row{"\x1E", kNone, "\\RS"}, Row{"\x1F", kNone, "\\US"},
        Row{"\"", kNone, "\\\""}, Row{"\\", kNone, "\\\\"}, Row{"\x7F", kNone, "\\DEL"},
        Row{"\x80", kNone, "\\128"}, Row{"\xFF", kNone, "\\255"}));

// Here the follower is mostly inside the input. "\233" before "7" needs "\&", or the digit would
// read as part of the number; before "A" it does not. "/" and ":" are the ASCII neighbours of "0"
// and "9", so they catch a digit range that is one too wide. After two 14 bytes and "H" only the
// second gets "\&", since the first is followed by a backslash. Literals are split where a hex or
// octal escape would otherwise swallow the next character, and the NUL row passes its length
// because a plain C string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(EdgeCases, EscapeRow,
                         testing::Values(Row{"", kNone, ""}, Row{"a\"b\\", kNone, "a\\\"b\\\\"},
                                         Row{"\xC3\xA9", kNone, "\\195\\169"},
                                         Row{"\xE9"
                                             "7",
                                             kNone, "\\233\\&7"},
                                         Row{"\xE9"
                                             "A",
                                             kNone, "\\233A"},
                                         Row{"\xE9", kNone, "\\233"},
                                         Row{"\x0EH", kNone, "\\SO\\&H"},
                                         Row{"\x0EI", kNone, "\\SOI"},
                                         Row{"\x01H", kNone, "\\SOHH"},
                                         Row{std::string("\0"
                                                         "1",
                                                         2),
                                             kNone, "\\NUL1"},
                                         Row{"\r\n", kNone, "\\r\\n"}, Row{"\x1B", kNone, "\\ESC"},
                                         Row{"' ", kNone, "' "},
                                         Row{"\x80"
                                             "0\x80"
                                             "9",
                                             kNone, "\\128\\&0\\128\\&9"},
                                         Row{"\xFF/\xFF:", kNone, "\\255/\\255:"},
                                         Row{"\x0E\x0E"
                                             "H",
                                             kNone, "\\SO\\SO\\&H"},
                                         Row{"\x0Eh", kNone, "\\SOh"},
                                         Row{"\x7F"
                                             "1",
                                             kNone, "\\DEL1"},
                                         Row{"\\1", kNone, "\\\\1"}, Row{"\n1", kNone, "\\n1"}));

// The last byte looks at the character that follows the rendering.
INSTANTIATE_TEST_SUITE_P(
    FollowingCharacter, EscapeRow,
    testing::Values(Row{"\xE9", '0', "\\233\\&"}, Row{"\xE9", '9', "\\233\\&"},
                    Row{"\xE9", '/', "\\233"}, Row{"\xE9", ':', "\\233"}, Row{"\xE9", '"', "\\233"},
                    Row{"\xE9", 'H', "\\233"},
                    Row{"\xE9", 0x0660, "\\233"},  // ARABIC-INDIC DIGIT ZERO is no ASCII digit
                    Row{"\x0E", 'H', "\\SO\\&"}, Row{"\x0E", 'h', "\\SO"}, Row{"\x0E", '5', "\\SO"},
                    Row{"\x01", 'H', "\\SOH"}, Row{std::string(1, '\0'), '1', "\\NUL"},
                    Row{"a", '1', "a"}, Row{"", '1', ""},
                    Row{"\xE9"
                        "A",
                        '7', "\\233A"}));

// The follower is a digit on purpose: a byte that stands for itself must not gain "\&" even there.
// Quote and backslash are skipped because they have their own rows in the SingleBytes table.
TEST(Escape, EveryPrintableByteButQuoteAndBackslashStandsForItself) {
  for (int b = 0x20; b <= 0x7E; ++b) {
    if (b == '"' || b == '\\') continue;
    const std::string self(1, static_cast<char>(b));
    EXPECT_EQ(renderBytes(self, '1'), self) << "byte " << b;
  }
}

// Each byte is rendered twice: alone before "x", where no separator is due, and with a "4" behind
// it inside the input, where one is. For 128 the results are "\128" and "\128\&4".
TEST(Escape, EveryByteAboveDelIsItsDecimalCode) {
  // The counter is an int because an unsigned char could never exceed 0xFF, and the loop would not
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(renderBytes(byte, 'x'), "\\" + std::to_string(b)) << "byte " << b;
    EXPECT_EQ(renderBytes(byte + "4", 'x'), "\\" + std::to_string(b) + "\\&4") << "byte " << b;
  }
}

}  // namespace
