// Built against the earlier revision of the client, whose fetch has no return mode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "PUBMED/Client.hpp"
#include "webapi/tests/Printers.hpp"

namespace PUBMED::Client {
namespace {

using Items = std::vector<webapi::QueryItem>;

// These assertions hold only when QUINDLE_CLIENT_EARLIER_REVISION is defined for the build;
// without it fetch takes three arguments and this does not compile.
static_assert(
    std::is_same_v<std::invoke_result_t<decltype(fetch), std::optional<Text>, std::vector<Text>>,
                   webapi::ClientM<BsXml>>);
// The three-argument call of the other revision must be rejected here.
static_assert(!std::is_invocable_v<decltype(fetch), std::optional<Text>, std::optional<Text>,
                                   std::vector<Text>>);

// There is no retmode field, and only the items are compared, not the encoded target.
struct EarlierFetchCase {
  std::optional<Text> db;
  std::vector<Text> ids;
  Items items;
};

class EarlierFetchRequest : public ::testing::TestWithParam<EarlierFetchCase> {};

TEST_P(EarlierFetchRequest, HasDbThenTheIds) {
  const EarlierFetchCase& c = GetParam();
  const webapi::Request& r = fetch(c.db, c.ids).finishedRequest();
  EXPECT_EQ(r.requestPath, "/efetch.fcgi");
  EXPECT_EQ(r.requestQueryString, c.items);
  EXPECT_EQ(r.requestAccept.get(), &bsXmlAcceptSequence());
  EXPECT_EQ(r.requestMethod, "GET");
}

// The first row keeps an empty id as an item of its own; the last one, with neither db nor ids,
// expects an empty query.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierFetchRequest,
    ::testing::Values(
        EarlierFetchCase{
            "pubmed", {"31059770", ""}, {{"db", "pubmed"}, {"id", "31059770"}, {"id", ""}}},
        EarlierFetchCase{"pubmed", {"31059770"}, {{"db", "pubmed"}, {"id", "31059770"}}},
        EarlierFetchCase{std::nullopt, {}, {}}));

// SearchEndpoint stands outside the conditional part of the header, so its path and items are the
// same in both builds.
TEST(EarlierRevision, SearchIsUnchanged) {
  const webapi::Request& r = search("asthma").finishedRequest();
  EXPECT_EQ(r.requestPath, "/esearch.fcgi");
  EXPECT_EQ(r.requestQueryString, (Items{{"term", "asthma"}}));
}

}  // namespace
}  // namespace PUBMED::Client
