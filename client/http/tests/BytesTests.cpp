// The body buffer: appending and filling its room in place, and its value semantics.
#include "http/Bytes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "HttpTestSupport.hpp"

namespace {

using http::Bytes;

// A few MiB of varied bytes, NUL included.
const std::string kData = [] {
  std::string data(3 << 20, '\0');
  // The product is formed before the shift, and the cast keeps its bits 13 to 20: index 0 gives 0,
  // index 1 gives 187.
  for (std::size_t i = 0; i != data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 13);
  return data;
}();

class GrowTest : public testing::TestWithParam<std::size_t> {};

// Feeds the same pieces through append and through room, memcpy and commit, so that both ways of
// writing are held to the same result.
TEST_P(GrowTest, AppendAndRoomBothKeepEveryByteInOrder) {
  const std::size_t piece = GetParam();
  Bytes appended;
  Bytes filled;
  for (std::size_t at = 0; at < kData.size(); at += piece) {
    // substr shortens the last piece: with pieces of 7 it has 5 bytes.
    const std::string_view next = std::string_view(kData).substr(at, piece);
    appended.append(next);
    const std::span<char> room = filled.room(next.size());
    // Checked before the memcpy, which would otherwise write past the room. It may be larger than
    // asked for, hence the explicit count given to commit.
    ASSERT_GE(room.size(), next.size());
    std::memcpy(room.data(), next.data(), next.size());
    filled.commit(next.size());
  }
  EXPECT_EQ(appended.size(), kData.size());
  EXPECT_TRUE(appended == kData);
  EXPECT_TRUE(filled == kData);
}

// The last size is that of kData, which then goes in as one piece.
INSTANTIATE_TEST_SUITE_P(PieceSizes, GrowTest, testing::Values(1, 7, 4096, 100'000, 3 << 20));

TEST(Bytes, ReservedRoomIsFilledWithoutMoving) {
  Bytes bytes;
  bytes.reserve(kData.size());
  // Taken before the first append; if the buffer moved while filling, data() would differ from it
  // at the end.
  const char* const storage = bytes.room(1).data();
  for (std::size_t at = 0; at < kData.size(); at += 4096) {
    bytes.append(std::string_view(kData).substr(at, 4096));
  }
  EXPECT_EQ(bytes.data(), storage);
  EXPECT_TRUE(bytes == kData);
}

TEST(Bytes, CopiesAreEqualAndIndependent) {
  const Bytes original("body");
  Bytes copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy.data(), original.data());
  copy.append("!");
  EXPECT_EQ(original, "body");
  copy = original;
  EXPECT_EQ(copy, "body");
}

// Equal pointers show that the storage itself changed hands. Holding short text such as these 11
// bytes inside the object would fail this test.
TEST(Bytes, MovingTakesTheStorageOverAndLeavesNothing) {
  Bytes from("moved bytes");
  const char* const storage = from.data();
  Bytes constructed(std::move(from));
  EXPECT_EQ(constructed.data(), storage);
  EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is tested
  Bytes assigned("old");
  assigned = std::move(constructed);
  EXPECT_EQ(assigned.data(), storage);
  EXPECT_EQ(assigned, "moved bytes");
  EXPECT_TRUE(constructed.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(Bytes, ComparesByteForByteWithText) {
  // The length is given because a view made from the bare literal would end at the NUL and hold
  // just "a".
  const Bytes withNul(std::string_view("a\0b", 3));
  EXPECT_EQ(withNul, std::string_view("a\0b", 3));
  EXPECT_NE(withNul, "a");
  EXPECT_NE(Bytes("abc"), "abd");
  EXPECT_EQ("abc", Bytes("abc"));
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(Bytes().view(), std::string_view());
}

}  // namespace
