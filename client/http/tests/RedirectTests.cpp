// Redirects: followed one exchange at a time, with GET, up to the manager's limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Manager.hpp"

namespace {

using httptest::failureOf;
using httptest::get;
using testsupport::Answer;
using testsupport::answer;
using testsupport::TestServer;

Answer redirect(int status, const std::string& location) {
  return answer(status, "Moved", {{"Location", location}, {"X-Hop", "1"}}, "see elsewhere");
}

std::vector<Answer> chain(int redirects) {
  std::vector<Answer> answers;
  for (int i = 1; i <= redirects; ++i) answers.push_back(redirect(302, "/r" + std::to_string(i)));
  answers.push_back(answer(200, "OK", {{"X-Final", "1"}}, "done"));
  return answers;
}

std::vector<std::string> chainTargets(int redirects) {
  std::vector<std::string> lines{"GET /x HTTP/1.1"};
  for (int i = 1; i <= redirects; ++i) lines.push_back("GET /r" + std::to_string(i) + " HTTP/1.1");
  return lines;
}

struct RedirectCase {
  std::string name;
  std::string method;
  std::string target;
  std::vector<Answer> answers;
  std::vector<std::string> requestLines;  // what the server receives, in order
  std::string outcome;                    // the final body, or the failure's kind
};

void PrintTo(const RedirectCase& c, std::ostream* os) {
  *os << c.name;
}

class RedirectTest : public testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTest, FollowsWithGetUpToTheLimit) {
  const RedirectCase& c = GetParam();
  TestServer server(TestServer::Kind::Http);
  for (const Answer& a : c.answers) server.enqueue(a);
  http::Request request = get(http::Scheme::Http, server.port(), c.target);
  request.method = c.method;
  http::Manager manager = httptest::testManager();
  std::string outcome;
  std::string failure = failureOf([&] {
    http::Response response = manager.httpLbs(request);
    EXPECT_EQ(response.headers, (http::Headers{{"X-Final", "1"}, {"Content-Length", "4"}}));
    outcome = response.body.view();
  });
  if (failure != "no exception") {
    EXPECT_THAT(failure, testing::HasSubstr(" (" + c.outcome + " \"")) << failure;
  } else {
    EXPECT_EQ(outcome, c.outcome);
  }
  for (const std::string& line : c.requestLines) EXPECT_EQ(server.nextRequest().requestLine, line);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, RedirectTest,
    testing::Values(
        RedirectCase{"TenAreFollowed", "GET", "/x", chain(10), chainTargets(10), "done"},
        RedirectCase{"EleventhFails", "GET", "/x", chain(11), chainTargets(10), "TooManyRedirects"},
        RedirectCase{"RelativeLocations",
                     "GET",
                     "/a/b/x?q=1",
                     {redirect(301, "y?z=2"), redirect(302, "../up"), redirect(303, "/top"),
                      answer(200, "OK", {{"X-Final", "1"}}, "done")},
                     {"GET /a/b/x?q=1 HTTP/1.1", "GET /a/b/y?z=2 HTTP/1.1", "GET /a/up HTTP/1.1",
                      "GET /top HTTP/1.1"},
                     "done"},
        RedirectCase{"OtherMethodsFollowWithGet",
                     "POST",
                     "/x",
                     {redirect(307, "/y"), answer(200, "OK", {{"X-Final", "1"}}, "done")},
                     {"POST /x HTTP/1.1", "GET /y HTTP/1.1"},
                     "done"},
        RedirectCase{"NoHttpUrl",
                     "GET",
                     "/x",
                     {redirect(302, "ftp://127.0.0.1/file")},
                     {"GET /x HTTP/1.1"},
                     "InvalidRedirect"},
        // Decoding "%252E" once gives "%2E"; sent on, it would be read as "a.b".
        RedirectCase{"EncodedHost",
                     "GET",
                     "/x",
                     {redirect(302, "http://a%252Eb/")},
                     {"GET /x HTTP/1.1"},
                     "InvalidRedirect"}),
    [](const auto& info) { return info.param.name; });

TEST(Redirect, ToHttpsIsFollowed) {
  TestServer plain(TestServer::Kind::Http);
  TestServer tls(TestServer::Kind::Tls);
  plain.enqueue(redirect(302, "https://localhost:" + std::to_string(tls.port()) + "/secure?a=b"));
  tls.enqueue(answer(200, "OK", {{"X-Final", "1"}}, "done"));
  http::Response response =
      httptest::testManager().httpLbs(get(http::Scheme::Http, plain.port(), "/x"));
  EXPECT_EQ(response.body, "done");
  plain.nextRequest();
  testsupport::RecordedRequest secure = tls.nextRequest();
  EXPECT_EQ(secure.requestLine, "GET /secure?a=b HTTP/1.1");
  EXPECT_EQ(secure.headers.front(), (std::pair<std::string, std::string>{
                                        "Host", "localhost:" + std::to_string(tls.port())}));
}

TEST(Redirect, WithoutALimitTheRedirectIsTheResponse) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(redirect(302, "/y"));
  http::ManagerSettings settings = http::tlsManagerSettings();
  settings.redirectLimit = 0;
  http::Response response =
      httptest::testManager(settings).httpLbs(get(http::Scheme::Http, server.port(), "/x"));
  EXPECT_EQ(response.status, (http::Status{302, "Moved"}));
  EXPECT_EQ(response.body, "see elsewhere");
  server.nextRequest();
}

TEST(Redirect, CredentialsStayWithTheirOrigin) {
  TestServer server(TestServer::Kind::Http);
  const std::string port = std::to_string(server.port());
  server.enqueue(redirect(302, "/same"));
  server.enqueue(redirect(302, "http://localhost:" + port + "/other"));
  server.enqueue(answer(200, "OK", {{"X-Final", "1"}}, "done"));
  httptest::testManager().httpLbs(
      get(http::Scheme::Http, server.port(), "/x", {{"Authorization", "Basic c2VjcmV0"}}));
  auto authorization = [](const testsupport::RecordedRequest& r) {
    for (const auto& [name, value] : r.headers) {
      if (name == "Authorization") return value;
    }
    return std::string("none");
  };
  EXPECT_EQ(authorization(server.nextRequest()), "Basic c2VjcmV0");
  EXPECT_EQ(authorization(server.nextRequest()), "Basic c2VjcmV0");
  EXPECT_EQ(authorization(server.nextRequest()), "none");
}

}  // namespace
