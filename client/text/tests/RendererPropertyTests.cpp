// The fast renderer against the one-character-at-a-time reference, on inputs chosen to hit
// every escape, every look-ahead and every place where the bulk copy starts or stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ReferenceRender.hpp"

namespace {

using texttest::referenceBytes;
using texttest::referenceLiteral;
using texttest::renderBytes;

// Characters that may follow the rendering: none, the closing quote, digits at both ends, the
// letter H and letters and codes next to them.
const std::vector<int> kNexts = {
    text::kNothingFollows, '"', '0', '9', '/', ':', 'H', 'h', 'G', 0x0660};

// Bytes whose rendering depends on their neighbour, or that border on a class of bytes.
const std::string kTricky = std::string(
                                "\x0E"
                                "H01589/:AGIh\"\\ ~\x7F\x80\xE9\xFF\x01\x1F") +
                            std::string(1, '\0');

void expectSameAsReference(const std::string& bytes, int next) {
  ASSERT_EQ(renderBytes(bytes, next), referenceBytes(bytes, next))
      << "input " << testing::PrintToString(bytes) << " next " << next;
}

TEST(RendererProperty, EveryPairOfBytes) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
      expectSameAsReference(pair, text::kNothingFollows);
    }
    for (const int next : kNexts) expectSameAsReference(std::string(1, static_cast<char>(a)), next);
  }
}

std::string plainWithOne(std::size_t length, std::size_t at, char byte, char follower) {
  std::string bytes(length, 'x');
  bytes[at] = byte;
  if (at + 1 < length) bytes[at + 1] = follower;
  return bytes;
}

// Plain text with one byte of interest and its follower placed at every offset, for lengths
// around one, two and three bulk-copy widths and beyond: runs start and stop at every place
// within a block, and the follower falls on either side of every block edge.
TEST(RendererProperty, OneEscapeAtEveryOffsetOfPlainRuns) {
  for (const std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 64u, 100u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : kTricky) {
        for (const char follower : {'x', '0', '9', 'H'}) {
          expectSameAsReference(plainWithOne(length, at, byte, follower), follower);
        }
      }
    }
  }
}

// Every byte value at every offset of the blocks that are copied whole.
TEST(RendererProperty, EveryByteAtEveryOffsetOfABlock) {
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 48; ++at) {
      expectSameAsReference(plainWithOne(80, at, static_cast<char>(byte), '0'), '0');
    }
  }
}

// Long plain runs broken by one numeric escape with a digit behind it, at each position: this
// reaches past every internal block and piece edge without knowing where they are.
TEST(RendererProperty, LongRunBrokenOnceAtEachPosition) {
  constexpr std::size_t kLength = 9000;
  for (std::size_t at = 0; at < kLength; ++at) {
    const std::string bytes = plainWithOne(kLength, at, '\xE9', '5');
    const std::string expected =
        at + 1 < kLength ? std::string(at, 'x') + "\\233\\&5" + std::string(kLength - at - 2, 'x')
                         : std::string(at, 'x') + "\\233\\&";
    ASSERT_EQ(renderBytes(bytes, '5'), expected) << "escape at " << at;
  }
}

// Escapes with their followers over long inputs, in every phase against the internal edges.
TEST(RendererProperty, RepeatedPairsOverLongInputs) {
  for (const std::string unit : {"\xE9"
                                 "7",
                                 "\x0EH",
                                 "\xFF\xFF"
                                 "0",
                                 "\n\"\\"}) {
    for (std::size_t shift = 0; shift < unit.size(); ++shift) {
      std::string bytes(shift, 'q');
      while (bytes.size() < 8200) bytes += unit;
      for (const int next : {int{'1'}, int{'H'}, text::kNothingFollows}) {
        expectSameAsReference(bytes, next);
      }
    }
  }
}

class RandomInputs : public testing::Test {
 protected:
  std::mt19937_64 random_{20240917};

  std::string uniformBytes(std::size_t length) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(byte(random_));
    return bytes;
  }

  std::string trickyBytes(std::size_t length) {
    std::uniform_int_distribution<std::size_t> pick(0, kTricky.size() - 1);
    std::string bytes(length, '\0');
    for (char& b : bytes) b = kTricky[pick(random_)];
    return bytes;
  }

  // Mostly plain text with a sprinkling of escapes, as in a real body.
  std::string textLike(std::size_t length) {
    std::uniform_int_distribution<int> plain(0x20, 0x7E);
    std::uniform_int_distribution<int> oneIn(0, 40);
    std::string bytes = trickyBytes(length);
    for (char& b : bytes) {
      if (oneIn(random_) != 0) b = static_cast<char>(plain(random_));
    }
    return bytes;
  }

  std::size_t length(std::size_t most) {
    return std::uniform_int_distribution<std::size_t>(0, most)(random_);
  }

  int next() {
    return kNexts[std::uniform_int_distribution<std::size_t>(0, kNexts.size() - 1)(random_)];
  }
};

TEST_F(RandomInputs, ShortAndLongStringsOfEveryKind) {
  for (int round = 0; round < 3000; ++round) {
    expectSameAsReference(uniformBytes(length(200)), next());
    expectSameAsReference(trickyBytes(length(200)), next());
    expectSameAsReference(textLike(length(200)), next());
  }
  for (int round = 0; round < 20; ++round) {
    expectSameAsReference(uniformBytes(length(40000)), next());
    expectSameAsReference(trickyBytes(length(40000)), next());
    expectSameAsReference(textLike(length(40000)), next());
  }
}

// The renderer appends to what a sink already holds.
TEST_F(RandomInputs, AppendsBehindExistingText) {
  for (int round = 0; round < 200; ++round) {
    const std::string before = uniformBytes(length(100));
    const std::string bytes = textLike(length(20000));
    std::string out = before;
    {
      text::StringSink sink(out);
      text::showLitBytes(bytes, '"', sink);
    }
    ASSERT_EQ(out, before + referenceBytes(bytes, '"'));
  }
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Valid UTF-8 renders as its code points, whatever their mix; and code sequences render alike.
TEST_F(RandomInputs, ValidUtf8RendersAsItsCodePoints) {
  const std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0, 0x7F},     {'0', '9'},      {'H', 'H'},       {0x0E, 0x0E},
      {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  std::uniform_int_distribution<std::size_t> pickRange(0, ranges.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::u32string codes;
    const std::size_t count = length(round % 100 == 0 ? 10000 : 100);
    for (std::size_t i = 0; i < count; ++i) {
      const auto [low, high] = ranges[pickRange(random_)];
      codes += std::uniform_int_distribution<char32_t>(low, high)(random_);
    }
    std::string utf8;
    for (const char32_t c : codes) appendUtf8(utf8, c);
    const int following = next();
    const std::string expected = referenceLiteral(codes, following);
    ASSERT_EQ(texttest::renderUtf8(utf8, following), expected);
    ASSERT_EQ(texttest::renderCodes(codes, following), expected);
  }
}

// Whatever the bytes, the text is printable ASCII, and without a line break.
TEST_F(RandomInputs, AnyUtf8InputGivesPrintableAscii) {
  for (int round = 0; round < 2000; ++round) {
    const std::string rendered = texttest::renderUtf8(uniformBytes(length(300)), next());
    for (const char c : rendered) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << rendered;
  }
}

}  // namespace
