// Inflating gzip bodies piece by piece.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "HttpTestSupport.hpp"
#include "http/Gzip.hpp"

namespace {

using httptest::gzipped;

// 5000 elements with numbers from 0 to 39587081, at least 50000 bytes in all, so the output is far
// larger than a single small piece of input.
const std::string kText = [] {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<Id>" + std::to_string(i * 7919) + "</Id>";
  return text;
}();

struct GzipCase {
  std::string name;
  std::string input;
  // Must be at least 1, or the feeding loop would not advance.
  std::size_t pieceSize;
  bool valid;          // every piece was accepted
  bool complete;       // the input ended at the end of a member
  std::string output;  // checked when valid
};

void PrintTo(const GzipCase& c, std::ostream* os) {
  *os << c.name;
}

class GzipTest : public testing::TestWithParam<GzipCase> {};

// Feeds the pieces in order into one growing output and stops at the first rejected piece. After a
// rejection neither `complete` nor the output is checked. Empty input never reaches `feed`, so a
// fresh inflater has to count as complete.
TEST_P(GzipTest, Inflates) {
  const GzipCase& c = GetParam();
  http::detail::GzipInflater inflater;
  http::Bytes out;
  bool valid = true;
  for (std::size_t at = 0; valid && at < c.input.size(); at += c.pieceSize) {
    valid = inflater.feed(std::string_view(c.input).substr(at, c.pieceSize), out);
  }
  EXPECT_EQ(valid, c.valid);
  if (valid) {
    EXPECT_EQ(inflater.complete(), c.complete);
    EXPECT_EQ(out, c.output);
  }
}

// A gzip member ends in 8 bytes of checksum and length. TrailerCutOff drops 4 of them, so all text
// comes out but the member is unfinished. Skipping the first 10 bytes removes the header and
// leaves raw deflate data.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GzipTest,
    testing::Values(GzipCase{"Whole", gzipped(kText), 1 << 20, true, true, kText},
                    GzipCase{"ByteByByte", gzipped(kText), 1, true, true, kText},
                    GzipCase{"TwoMembers", gzipped("ab") + gzipped("cd"), 3, true, true, "abcd"},
                    GzipCase{"Empty", "", 1, true, true, ""},
                    GzipCase{"TrailerCutOff", gzipped(kText).substr(0, gzipped(kText).size() - 4),
                             7, true, false, kText},
                    GzipCase{"NotGzip", "plain text, not gzip", 4, false, false, ""},
                    GzipCase{"RawDeflateIsNotGzip", gzipped(kText).substr(10), 1 << 20, false,
                             false, ""},
                    GzipCase{"JunkAfterMember", gzipped("ab") + "junk", 1 << 20, false, false, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
