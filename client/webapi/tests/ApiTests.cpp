/*
 * Checks how the steps of an endpoint turn a client function's arguments into a request. The first
 * tests run steps through clientWithRoute on a hand-made request and compare whole requests. The
 * later ones call a Client for a full endpoint and look at the request that the resulting action
 * finishes; nothing is sent. Addresses are compared as well as values where sharing matters, as
 * with the accepted types and the kept request.
 */
#include "webapi/Api.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "webapi/tests/PlainText.hpp"
#include "webapi/tests/Printers.hpp"

namespace webapi {
namespace {

using fixtures::PlainText;
using Items = std::vector<QueryItem>;

// The fixed path makes a step that loses or changes it fail the whole-request comparison.
Request withItems(Items items) {
  Request r = defaultRequest();
  r.requestPath = "/p";
  r.requestQueryString = std::move(items);
  return r;
}

struct OptionalParamCase {
  Items before;
  std::optional<Text> value;
  Items after;
};

class OptionalParamStep : public ::testing::TestWithParam<OptionalParamCase> {};

TEST_P(OptionalParamStep, AppendsOneItemWhenPresent) {
  const OptionalParamCase& c = GetParam();
  const Request given = withItems(c.before);
  const Request stepped = HasClient<QueryParam<"term">>::clientWithRoute(given, c.value);
  // Compared with a freshly built request, since comparing given with itself would not show a
  // change.
  EXPECT_EQ(given, withItems(c.before));
  EXPECT_EQ(stepped, withItems(c.after));
}

// An absent value adds nothing, while an empty one adds an item whose value is empty. The accented
// text must arrive as plain bytes, not percent-encoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalParamStep,
    ::testing::Values(OptionalParamCase{{}, std::nullopt, {}},
                      OptionalParamCase{{{"a", "1"}}, std::nullopt, {{"a", "1"}}},
                      OptionalParamCase{{}, "", {{"term", ""}}},
                      OptionalParamCase{{}, "lung caf\u00e9", {{"term", "lung caf\u00e9"}}},
                      OptionalParamCase{{{"a", "1"}}, "x", {{"a", "1"}, {"term", "x"}}}));

// An absent db leaves no gap, so retmode directly follows a. With both present, db comes first
// because its step runs first.
TEST(OptionalParamStep, TwoInARowKeepTheirOrder) {
  using Db = HasClient<QueryParam<"db">>;
  using Retmode = HasClient<QueryParam<"retmode">>;
  const Request start = withItems({{"a", "1"}});
  EXPECT_EQ(Retmode::clientWithRoute(Db::clientWithRoute(start, std::nullopt), "xml"),
            withItems({{"a", "1"}, {"retmode", "xml"}}));
  EXPECT_EQ(Retmode::clientWithRoute(Db::clientWithRoute(start, "pubmed"), "xml"),
            withItems({{"a", "1"}, {"db", "pubmed"}, {"retmode", "xml"}}));
}

TEST(OptionalParamStep, NameIsMadeOnceAsItsAsciiBytes) {
  EXPECT_EQ(queryName<"term">(), "\x74\x65\x72\x6D");
  EXPECT_EQ(queryName<"db">(), "\x64\x62");
  EXPECT_EQ(queryName<"retmode">(), "\x72\x65\x74\x6D\x6F\x64\x65");
  // Equal addresses show that both calls hand out one object, not two equal ones.
  EXPECT_EQ(&queryName<"term">(), &queryName<"term">());
}

struct ListParamCase {
  std::vector<Text> values;
  Items after;
};

class ListParamStep : public ::testing::TestWithParam<ListParamCase> {};

TEST_P(ListParamStep, AppendsOneItemPerElementInOrder) {
  const ListParamCase& c = GetParam();
  const Request given = withItems({{"db", "pubmed"}});
  Items expected{{"db", "pubmed"}};
  expected.insert(expected.end(), c.after.begin(), c.after.end());
  EXPECT_EQ(HasClient<QueryParams<"id">>::clientWithRoute(given, c.values), withItems(expected));
  EXPECT_EQ(given, withItems({{"db", "pubmed"}}));
}

// An empty list adds nothing, a repeated element stays twice, and an empty element still gives an
// item.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListParamStep,
    ::testing::Values(ListParamCase{{}, {}},
                      ListParamCase{{"1", "1", "2"}, {{"id", "1"}, {"id", "1"}, {"id", "2"}}},
                      ListParamCase{{"31059770", ""}, {{"id", "31059770"}, {"id", ""}}}));

TEST(VerbStep, ReplacesTheAcceptedTypesAndSetsGet) {
  Request given = withItems({{"a", "1"}});
  // The accepted types and the method both differ from what the step sets, so leaving either as it
  // was would show.
  given.requestAccept = std::make_shared<const std::vector<media::MediaType>>(
      std::vector{media::mediaType("application", "json"), media::mediaType("text", "html")});
  given.requestMethod = "POST";
  given.requestHeaders = {{"X-A", "b"}};
  const Request before = given;

  const Request stepped = HasClient<Get<PlainText, std::string>>::clientWithRoute(given);

  EXPECT_EQ(given, before);
  EXPECT_EQ(stepped.requestAccept.get(), &Accept<PlainText>::contentTypes());
  EXPECT_EQ(stepped.requestMethod, "GET");
  Request rest = stepped;
  // With the two replaced fields put back, one comparison covers the other five, the X-A header
  // among them.
  rest.requestAccept = before.requestAccept;
  rest.requestMethod = before.requestMethod;
  EXPECT_EQ(rest, before);
}

// A segment after a parameter shows that the steps run in the order of the elements.
using Mixed = Endpoint<Segment<"a b">, Segment<"c">, QueryParam<"x">, Segment<"d">,
                       QueryParams<"ys">, QueryParam<"z">, Get<PlainText, std::string>>;
constexpr Client<Mixed> kMixed{};

TEST(ClientFunction, TakesOneArgumentPerParameterInOrder) {
  // Segments and the verb take no argument, so the seven elements give three: x, ys and z.
  static_assert(
      std::is_same_v<EndpointArguments<Mixed>::type,
                     std::tuple<std::optional<Text>, std::vector<Text>, std::optional<Text>>>);
  static_assert(std::is_same_v<std::invoke_result_t<Client<Mixed>, std::optional<Text>,
                                                    std::vector<Text>, std::optional<Text>>,
                               ClientM<std::string>>);
  // An absent parameter is passed as nullopt; leaving the last argument out does not compile.
  static_assert(!std::is_invocable_v<Client<Mixed>, std::optional<Text>, std::vector<Text>>);
  using Fixed = Endpoint<Segment<"only">, Get<PlainText, std::string>>;
  static_assert(std::is_invocable_v<Client<Fixed>>);
  EXPECT_EQ(Client<Fixed>{}().finishedRequest().requestPath, "/only");
}

TEST(ClientFunction, BuildsTheRequestByTheStepsInOrder) {
  const ClientM<std::string> action = kMixed("1", {"p", "q"}, std::nullopt);
  const Request& r = action.finishedRequest();
  EXPECT_EQ(r.requestPath, "/a%20b/c/d");
  EXPECT_EQ(r.requestQueryString, (Items{{"x", "1"}, {"ys", "p"}, {"ys", "q"}}));
  EXPECT_EQ(r.requestAccept.get(), &Accept<PlainText>::contentTypes());
  EXPECT_EQ(r.requestMethod, "GET");
  EXPECT_FALSE(r.requestBody.has_value());
  EXPECT_TRUE(r.requestHeaders.empty());
  EXPECT_EQ(r.requestHttpVersion, (http::HttpVersion{1, 1}));
}

TEST(ClientFunction, SharesItsStartingRequestAndEachActionKeepsItsRequest) {
  // The starting request holds the segments before the first parameter; "d" comes after x, so it
  // is not in yet.
  EXPECT_EQ(Client<Mixed>::startingRequest().requestPath, "/a%20b/c");
  EXPECT_TRUE(Client<Mixed>::startingRequest().requestQueryString.empty());
  EXPECT_EQ(&Client<Mixed>::startingRequest(), &Client<Mixed>::startingRequest());

  const ClientM<std::string> action = kMixed(std::nullopt, {}, "");
  // The copy is what is under test: it shares the action's finished request.
  const ClientM<std::string> copy = action;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(&action.finishedRequest(), &action.finishedRequest());
  EXPECT_EQ(&copy.finishedRequest(), &action.finishedRequest());
  EXPECT_EQ(action.finishedRequest().requestQueryString, (Items{{"z", ""}}));

  // The same arguments in a second call give an equal request in an object of its own.
  const ClientM<std::string> other = kMixed(std::nullopt, {}, "");
  EXPECT_NE(&other.finishedRequest(), &action.finishedRequest());
  EXPECT_EQ(other.finishedRequest(), action.finishedRequest());
}

TEST(ClientFunction, ThreadsThatAskAtOnceGetTheOneFinishedRequest) {
  const ClientM<std::string> action = kMixed("1", {"p"}, "z");
  std::vector<const Request*> seen(8);
  {
    // The end of this block joins the threads, so the slots are written before they are read. Each
    // thread writes its own slot, and seen never grows, so the references stay valid.
    std::vector<std::jthread> threads;
    threads.reserve(seen.size());
    for (const Request*& slot : seen) {
      threads.emplace_back([&action, &slot] { slot = &action.finishedRequest(); });
    }
  }
  for (const Request* r : seen) EXPECT_EQ(r, &action.finishedRequest());
}

}  // namespace
}  // namespace webapi
