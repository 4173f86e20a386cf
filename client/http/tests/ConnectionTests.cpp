// Idle connections are kept and reused; copies of a manager share them, also across threads.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Certificates.hpp"
#include "http/Exchange.hpp"
#include "http/Manager.hpp"
#include "http/ManagerState.hpp"

namespace {

using httptest::get;
using testsupport::answer;
using testsupport::TestServer;

struct ReuseCase {
  std::string name;
  std::size_t maxIdlePerHost;
  bool serverCloses;
  int connections;  // accepted by the server for two requests in a row
};

void PrintTo(const ReuseCase& c, std::ostream* os) {
  *os << c.name;
}

class ReuseTest : public testing::TestWithParam<ReuseCase> {};

TEST_P(ReuseTest, TwoRequestsInARow) {
  const ReuseCase& c = GetParam();
  for (http::Scheme scheme : {http::Scheme::Http, http::Scheme::Https}) {
    TestServer server(scheme == http::Scheme::Http ? TestServer::Kind::Http
                                                   : TestServer::Kind::Tls);
    http::ManagerSettings settings = http::tlsManagerSettings();
    settings.maxIdlePerHost = c.maxIdlePerHost;
    http::Manager manager = httptest::testManager(settings);
    for (const char* body : {"first", "second"}) {
      // A server that closes ends the body by closing, so the client cannot miss the close.
      server.enqueue(answer(200, "OK", {}, body, !c.serverCloses, c.serverCloses));
      // A copy is the same manager: it uses the same pool. The copy is what is under test.
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      http::Manager copy = manager;
      EXPECT_EQ(copy.httpLbs(get(scheme, server.port(), "/x")).body, body);
      server.nextRequest();
    }
    EXPECT_EQ(server.connectionsAccepted(), c.connections);
  }
}

TEST(Pool, AConnectionWithUnaskedBytesIsNotReused) {
  for (http::Scheme scheme : {http::Scheme::Http, http::Scheme::Https}) {
    TestServer server(scheme == http::Scheme::Http ? TestServer::Kind::Http
                                                   : TestServer::Kind::Tls);
    http::Manager manager = httptest::testManager();
    // More bytes than the Content-Length: they would be read as the next response's head.
    // (The body is long enough that libcurl's last read stops at its end, before the extra.)
    const std::string body(20000, 'b');
    server.enqueue({{testsupport::Step::Kind::Send,
                     "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body + "JUNK"}});
    EXPECT_EQ(manager.httpLbs(get(scheme, server.port(), "/x")).body, body);
    server.nextRequest();
    server.enqueue(answer(200, "OK", {}, "second"));
    EXPECT_EQ(manager.httpLbs(get(scheme, server.port(), "/x")).body, "second");
    server.nextRequest();
    EXPECT_EQ(server.connectionsAccepted(), 2);
  }
}

TEST(Pool, ARequestSentAgainOnANewConnectionReportsItsOwnFailure) {
  TestServer server(TestServer::Kind::Http);
  http::Manager manager = httptest::testManager();
  server.enqueue(answer(200, "OK", {}, "first"));
  EXPECT_EQ(manager.httpLbs(get(http::Scheme::Http, server.port(), "/x")).body, "first");
  // The reused connection is reset before it answers, so the request goes again on a new one,
  // whose answer is what the failure must describe.
  server.enqueue({{testsupport::Step::Kind::Reset, ""}});
  server.enqueue(
      {{testsupport::Step::Kind::Send,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"}});
  EXPECT_THAT(
      httptest::failureOf([&] { manager.httpLbs(get(http::Scheme::Http, server.port(), "/x")); }),
      testing::HasSubstr("(InvalidChunkedBody \""));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(server.nextRequest().requestLine, "GET /x HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Pool, ReuseTest,
                         testing::Values(ReuseCase{"KeptAlive", 10, false, 1},
                                         ReuseCase{"ClosedByServer", 10, true, 2},
                                         ReuseCase{"NoIdleKept", 0, false, 2}),
                         [](const auto& info) { return info.param.name; });

TEST(Pool, SeveralThreadsShareOneManager) {
  constexpr int kThreads = 4;
  constexpr int kRequestsEach = 5;
  TestServer server(TestServer::Kind::Http);
  for (int i = 0; i < kThreads * kRequestsEach; ++i) server.enqueue(answer(200, "OK", {}, "same"));
  http::Manager manager = httptest::testManager();
  std::vector<int> succeeded(kThreads, 0);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequestsEach; ++i) {
        if (manager.httpLbs(get(http::Scheme::Http, server.port(), "/x")).body == "same") {
          ++succeeded[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(succeeded[t], kRequestsEach);
  for (int i = 0; i < kThreads * kRequestsEach; ++i) server.nextRequest();
  // A new connection is made only while all the others are busy.
  EXPECT_LE(server.connectionsAccepted(), kThreads);
}

// Callbacks that take the data only when the user data they are given points nowhere.
std::size_t takeIfUnowned(char*, std::size_t size, std::size_t count, void* user) {
  return user == nullptr ? size * count : 0;
}
int connectIfUnowned(void* user, char*, char*, int, int) {
  return user == nullptr ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

TEST(Pool, AnIdleHandleKeepsNoPointerIntoTheExchangeBefore) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(answer(200, "OK", {}, "first"));
  server.enqueue(answer(200, "OK", {}, "second"));
  const http::detail::ManagerState manager(http::tlsManagerSettings(),
                                           http::detail::loadTrustedCertificates({}), {});
  const http::Request request = get(http::Scheme::Http, server.port(), "/x");
  EXPECT_EQ(http::detail::exchange(manager, request, nullptr, false).response.body, "first");
  server.nextRequest();
  std::unique_ptr<http::detail::Connection> idle =
      manager.pool.take({http::Scheme::Http, "127.0.0.1", server.port()});
  ASSERT_NE(idle, nullptr);

  // The handle as the pool keeps it, run with callbacks that fail on any data left behind.
  CURL* easy = idle->easy.get();
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, takeIfUnowned);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, takeIfUnowned);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, connectIfUnowned);
  ASSERT_EQ(curl_easy_perform(easy), CURLE_OK);
  EXPECT_EQ(server.nextRequest().requestLine, "GET /x HTTP/1.1");
}

}  // namespace
