// Idle connections are kept and reused; copies of a manager share them, also across threads.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Manager.hpp"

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
      server.enqueue(answer(200, "OK", {}, body, true, c.serverCloses));
      // A copy is the same manager: it uses the same pool.
      http::Manager copy = manager;
      EXPECT_EQ(copy.httpLbs(get(scheme, server.port(), "/x")).body, body);
      server.nextRequest();
    }
    EXPECT_EQ(server.connectionsAccepted(), c.connections);
  }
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

}  // namespace
