// Proxies from the environment: CONNECT tunnels for TLS, absolute-form requests for plain
// HTTP, no_proxy, and credentials that reach the proxy but no text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Manager.hpp"

namespace {

using httptest::failureOf;
using httptest::get;
using httptest::testManager;
using testsupport::answer;
using testsupport::RecordedRequest;
using testsupport::TestServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(Proxy, TlsRequestGoesThroughAConnectTunnel) {
  TestServer proxy(TestServer::Kind::Proxy);
  http::Manager manager =
      testManager({{"https_proxy", "127.0.0.1:" + std::to_string(proxy.port())}});
  proxy.enqueue(answer(200, "OK", {{"X-Origin", "1"}}, "tunnelled"));
  // Port 443 of 127.0.0.1 is closed here, so a request that went direct would fail.
  http::Response response =
      manager.httpLbs(get(http::Scheme::Https, 443, "/x?y=1", {}, "localhost"));
  EXPECT_EQ(response, (http::Response{{200, "OK"},
                                      {{"X-Origin", "1"}, {"Content-Length", "9"}},
                                      {1, 1},
                                      http::Bytes("tunnelled")}));
  RecordedRequest connect = proxy.nextRequest();
  EXPECT_EQ(connect.requestLine, "CONNECT localhost:443 HTTP/1.1");
  EXPECT_EQ(connect.headers, (Headers{{"Host", "localhost:443"}}));
  RecordedRequest inside = proxy.nextRequest();
  EXPECT_EQ(inside.tunnelTarget, "localhost:443");
  EXPECT_EQ(inside.requestLine, "GET /x?y=1 HTTP/1.1");
  EXPECT_EQ(inside.headers, (Headers{{"Host", "localhost"}, {"Accept-Encoding", "gzip"}}));
}

TEST(Proxy, PlainRequestGoesInAbsoluteForm) {
  TestServer proxy(TestServer::Kind::Proxy);
  http::Manager manager =
      testManager({{"HTTP_PROXY", "http://127.0.0.1:" + std::to_string(proxy.port()) + "/"}});
  proxy.enqueue(answer(200, "OK", {}, "via proxy"));
  http::Request request = get(http::Scheme::Http, 8080, "/x?y=1", {}, "origin.invalid");
  EXPECT_EQ(manager.httpLbs(request).body, "via proxy");
  RecordedRequest sent = proxy.nextRequest();
  EXPECT_EQ(sent.requestLine, "GET http://origin.invalid:8080/x?y=1 HTTP/1.1");
  EXPECT_EQ(sent.headers, (Headers{{"Host", "origin.invalid:8080"}, {"Accept-Encoding", "gzip"}}));
}

struct NoProxyCase {
  std::string name;
  std::string variable;
  std::string value;
  bool direct;
};

void PrintTo(const NoProxyCase& c, std::ostream* os) {
  *os << c.name;
}

class NoProxyTest : public testing::TestWithParam<NoProxyCase> {};

TEST_P(NoProxyTest, ListedHostsAreReachedDirectly) {
  const NoProxyCase& c = GetParam();
  TestServer proxy(TestServer::Kind::Proxy);
  TestServer origin(TestServer::Kind::Http);
  http::Manager manager = testManager(
      {{"http_proxy", "127.0.0.1:" + std::to_string(proxy.port())}, {c.variable, c.value}});
  TestServer& receiver = c.direct ? origin : proxy;
  receiver.enqueue(answer(200, "OK", {}, ""));
  manager.httpLbs(get(http::Scheme::Http, origin.port(), "/x"));
  EXPECT_EQ(receiver.nextRequest().requestLine,
            c.direct ? "GET /x HTTP/1.1"
                     : "GET http://127.0.0.1:" + std::to_string(origin.port()) + "/x HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NoProxyTest,
    testing::Values(NoProxyCase{"Listed", "no_proxy", "example.org, 127.0.0.1", true},
                    NoProxyCase{"AnyLetterCaseOfTheName", "No_Proxy", "127.0.0.1", true},
                    NoProxyCase{"Everything", "no_proxy", "*", true},
                    NoProxyCase{"LeadingDotIgnored", "no_proxy", ".127.0.0.1", true},
                    NoProxyCase{"NotListed", "no_proxy", "example.org,localhost", false},
                    NoProxyCase{"OnlyWholeLabelsMatch", "no_proxy", "27.0.0.1", false}),
    [](const auto& info) { return info.param.name; });

TEST(Proxy, CredentialsGoToTheProxyButIntoNoText) {
  TestServer proxy(TestServer::Kind::Proxy);
  TestServer refusing(TestServer::Kind::ProxyRefusing);
  http::Manager manager = testManager(
      {{"http_proxy", "http://us%40er:s3cr%3At@127.0.0.1:" + std::to_string(proxy.port())},
       {"https_proxy", "http://us%40er:s3cr%3At@127.0.0.1:" + std::to_string(refusing.port())}});
  proxy.enqueue(answer(200, "OK", {}, ""));
  manager.httpLbs(get(http::Scheme::Http, 80, "/x", {}, "origin.invalid"));
  EXPECT_EQ(proxy.nextRequest().headers,
            (Headers{{"Host", "origin.invalid"},
                     {"Proxy-Authorization", "Basic dXNAZXI6czNjcjp0"},  // us@er:s3cr:t
                     {"Accept-Encoding", "gzip"}}));

  std::string failure =
      failureOf([&] { manager.httpLbs(get(http::Scheme::Https, 443, "/x", {}, "localhost")); });
  EXPECT_THAT(failure, testing::HasSubstr("(ConnectionFailure \""));
  EXPECT_THAT(failure, testing::Not(testing::HasSubstr("s3cr")));
  EXPECT_THAT(failure, testing::Not(testing::HasSubstr("us%40er")));
  refusing.nextRequest();
}

struct CreationCase {
  std::string name;
  std::string variable;
  std::string value;
};

void PrintTo(const CreationCase& c, std::ostream* os) {
  *os << c.name;
}

class CreationTest : public testing::TestWithParam<CreationCase> {};

TEST_P(CreationTest, UnusableProxyFailsCreationWithoutShowingTheValue) {
  const CreationCase& c = GetParam();
  std::string failure = failureOf([&] { testManager({{c.variable, c.value}}); });
  EXPECT_THAT(failure,
              testing::StartsWith("ManagerCreationError: InvalidProxyEnvironmentVariable \"" +
                                  c.variable + "\""));
  EXPECT_THAT(failure, testing::Not(testing::HasSubstr("s3cret")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, CreationTest,
    testing::Values(CreationCase{"HttpsScheme", "https_proxy",
                                 "https://user:s3cret@127.0.0.1:3128"},
                    CreationCase{"SocksScheme", "HTTP_PROXY", "socks5h://user:s3cret@127.0.0.1"},
                    CreationCase{"BadPort", "http_proxy", "user:s3cret@127.0.0.1:99999"},
                    CreationCase{"Path", "http_proxy", "http://127.0.0.1:3128/s3cret"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
