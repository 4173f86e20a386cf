// The requests that search and fetch build, down to the target that goes on the wire.
#include "PUBMED/Client.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "webapi/tests/Printers.hpp"

namespace PUBMED::Client {
namespace {

using Items = std::vector<webapi::QueryItem>;

// The base path goes in front of the request's own path: entrez/eutils and /efetch.fcgi give
// /entrez/eutils/efetch.fcgi.
const webapi::BaseUrl kService{webapi::Scheme::Https, "eutils.ncbi.nlm.nih.gov", 443,
                               "entrez/eutils"};

// Everything but path and query is the same for every request of either endpoint.
void expectGetOfBsXml(const webapi::Request& r) {
  // Compares addresses: the request has to refer to the shared sequence, and an equal copy would
  // fail.
  EXPECT_EQ(r.requestAccept.get(), &bsXmlAcceptSequence());
  EXPECT_EQ(r.requestMethod, "GET");
  EXPECT_FALSE(r.requestBody.has_value());
  EXPECT_TRUE(r.requestHeaders.empty());
  EXPECT_EQ(r.requestHttpVersion, (http::HttpVersion{1, 1}));
}

// pubmedApi is constexpr and therefore const, which decltype keeps in the type.
static_assert(
    std::is_same_v<decltype(pubmedApi), const webapi::Api<SearchEndpoint, FetchEndpoint>>);
// The call signatures are checked while compiling. Each QueryParam of an endpoint becomes an
// optional Text and QueryParams a vector, in the order in which the endpoint type lists them.
static_assert(std::is_same_v<std::invoke_result_t<decltype(search), std::optional<Text>>,
                             webapi::ClientM<BsXml>>);
static_assert(std::is_same_v<std::invoke_result_t<decltype(fetch), std::optional<Text>,
                                                  std::optional<Text>, std::vector<Text>>,
                             webapi::ClientM<BsXml>>);
// A call without the retmode argument must not compile; it cannot be left out, only passed as
// std::nullopt.
static_assert(!std::is_invocable_v<decltype(fetch), std::optional<Text>, std::vector<Text>>);
// DB{} is the enumerator with value zero, so PUBMED has to stay the first one.
static_assert(DB::PUBMED == DB{});

// `items` are the query pairs before encoding, `target` the same pairs percent-encoded behind the
// full path.
struct FetchCase {
  std::optional<Text> db;
  std::optional<Text> retmode;
  std::vector<Text> ids;
  Items items;
  std::string target;
};

class FetchRequest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(FetchRequest, HasTheItemsInTheOrderOfTheDescription) {
  const FetchCase& c = GetParam();
  const webapi::Request& r = fetch(c.db, c.retmode, c.ids).finishedRequest();
  EXPECT_EQ(r.requestPath, "/efetch.fcgi");
  EXPECT_EQ(r.requestQueryString, c.items);
  expectGetOfBsXml(r);
  // Checking the target as well as the items covers the joining with the base path and the
  // encoding, which the items do not show.
  EXPECT_EQ(webapi::toHttpRequest(r, kService).target, c.target);
}

// An absent parameter leaves no item, while an empty string leaves an item with an empty value:
// two nullopt and no ids give a target without a question mark, two empty strings give
// ?db=&retmode=. Each id is an item of its own, with duplicates and empty ones kept in their
// order. In the last case é becomes its two UTF-8 bytes %C3%A9 and the blank becomes %20.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchRequest,
    ::testing::Values(
        FetchCase{"pubmed",
                  "xml",
                  {"31059770", ""},
                  {{"db", "pubmed"}, {"retmode", "xml"}, {"id", "31059770"}, {"id", ""}},
                  "/entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id="},
        FetchCase{std::nullopt, std::nullopt, {}, {}, "/entrez/eutils/efetch.fcgi"},
        FetchCase{std::nullopt,
                  "xml",
                  {"1"},
                  {{"retmode", "xml"}, {"id", "1"}},
                  "/entrez/eutils/efetch.fcgi?retmode=xml&id=1"},
        FetchCase{
            "", "", {}, {{"db", ""}, {"retmode", ""}}, "/entrez/eutils/efetch.fcgi?db=&retmode="},
        FetchCase{std::nullopt,
                  std::nullopt,
                  {"A", "A", "B"},
                  {{"id", "A"}, {"id", "A"}, {"id", "B"}},
                  "/entrez/eutils/efetch.fcgi?id=A&id=A&id=B"},
        FetchCase{std::nullopt,
                  std::nullopt,
                  {"\u00e9 1"},
                  {{"id", "\xc3\xa9 1"}},
                  "/entrez/eutils/efetch.fcgi?id=%C3%A9%201"}));

// The same split as in FetchCase: `items` unencoded, `target` as sent.
struct SearchCase {
  std::optional<Text> term;
  Items items;
  std::string target;
};

class SearchRequest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchRequest, HasTheTermWhenGiven) {
  const SearchCase& c = GetParam();
  const webapi::Request& r = search(c.term).finishedRequest();
  EXPECT_EQ(r.requestPath, "/esearch.fcgi");
  EXPECT_EQ(r.requestQueryString, c.items);
  expectGetOfBsXml(r);
  EXPECT_EQ(webapi::toHttpRequest(r, kService).target, c.target);
}

// In the last case &, = and + belong to the term. Left as they are, they would split the query or
// be taken for a blank, so a&b=c+d is sent as a%26b%3Dc%2Bd.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRequest,
    ::testing::Values(
        SearchCase{std::nullopt, {}, "/entrez/eutils/esearch.fcgi"},
        SearchCase{"", {{"term", ""}}, "/entrez/eutils/esearch.fcgi?term="},
        SearchCase{"asthma", {{"term", "asthma"}}, "/entrez/eutils/esearch.fcgi?term=asthma"},
        SearchCase{"lung caf\u00e9",
                   {{"term", "lung caf\u00e9"}},
                   "/entrez/eutils/esearch.fcgi?term=lung%20caf%C3%A9"},
        SearchCase{
            "a&b=c+d", {{"term", "a&b=c+d"}}, "/entrez/eutils/esearch.fcgi?term=a%26b%3Dc%2Bd"}));

// Both references are taken before the calls, so a call that wrote its arguments into the shared
// request would show in the comparisons afterwards.
TEST(ClientFunctions, ShareTheirStartingRequestsAndLeaveThemUnchanged) {
  const webapi::Request& fetchStart = webapi::Client<FetchEndpoint>::startingRequest();
  const webapi::Request& searchStart = webapi::Client<SearchEndpoint>::startingRequest();
  EXPECT_EQ(fetchStart.requestPath, "/efetch.fcgi");
  EXPECT_EQ(searchStart.requestPath, "/esearch.fcgi");

  (void)fetch("pubmed", "xml", {"1"}).finishedRequest();
  (void)search("asthma").finishedRequest();

  EXPECT_EQ(&webapi::Client<FetchEndpoint>::startingRequest(), &fetchStart);
  // The whole request is compared, so a starting request may differ from the default one in its
  // path alone.
  webapi::Request expected = webapi::defaultRequest();
  expected.requestPath = "/efetch.fcgi";
  EXPECT_EQ(fetchStart, expected);
  expected.requestPath = "/esearch.fcgi";
  EXPECT_EQ(searchStart, expected);
}

// The accept sequence is one object for both endpoints, and its single element is the very object
// that bsXmlMediaType() returns.
TEST(ClientFunctions, BothEndpointsCarryTheOneAcceptSequence) {
  const webapi::Request fetched = fetch("pubmed", "xml", {"1"}).finishedRequest();
  const webapi::Request searched = search("asthma").finishedRequest();
  EXPECT_EQ(fetched.requestAccept.get(), &bsXmlAcceptSequence());
  EXPECT_EQ(searched.requestAccept.get(), &bsXmlAcceptSequence());
  ASSERT_EQ(searched.requestAccept->size(), 1u);
  EXPECT_EQ(&searched.requestAccept->front(), &bsXmlMediaType());
  EXPECT_EQ(*searched.requestAccept,
            std::vector<media::MediaType>{media::mediaType("text", "xml")});
}

// Asking one action twice gives the same object. Two actions made from equal arguments are
// compared by value, since each may hold its own request.
TEST(ClientFunctions, AnActionKeepsOneFinishedRequest) {
  const webapi::ClientM<BsXml> action = fetch("pubmed", "xml", {"31059770", ""});
  EXPECT_EQ(&action.finishedRequest(), &action.finishedRequest());
  EXPECT_EQ(fetch("pubmed", "xml", {"31059770", ""}).finishedRequest(), action.finishedRequest());
}

}  // namespace
}  // namespace PUBMED::Client
