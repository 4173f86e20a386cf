// The cookie jar: libcurl's cookie rules, cookies stored whatever the status, sent with later
// requests (also on the hops of a redirect), shared by copies of the jar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Manager.hpp"

namespace {

using httptest::get;
using testsupport::answer;
using testsupport::RecordedRequest;
using testsupport::TestServer;

// The cookies of the request's Cookie header, sorted (their order is libcurl's).
std::string cookieHeader(const RecordedRequest& request) {
  // Header names are matched in this exact letter case and only the first match is read. A request
  // without the header gives "(none)", which differs from the empty string that an empty header
  // gives.
  for (const auto& [name, value] : request.headers) {
    if (name != "Cookie") continue;
    std::vector<std::string> cookies;
    // `find` returns npos after the last separator and `min` clamps it to the length. For "a=1;
    // b=2" the pieces start at 0 and 5, then `start` becomes 10, past the length 8, and the loop
    // ends.
    for (std::size_t start = 0; start <= value.size();) {
      std::size_t end = std::min(value.find("; ", start), value.size());
      cookies.push_back(value.substr(start, end - start));
      start = end + 2;
    }
    std::sort(cookies.begin(), cookies.end());
    std::string sorted;
    for (const std::string& cookie : cookies) sorted += (sorted.empty() ? "" : "; ") + cookie;
    return sorted;
  }
  return "(none)";
}

// Five calls use up six queued answers, because the second call follows the 302 to /next. The
// answers are served in queue order, so adding a call or a hop shifts every later expectation.
TEST(CookieJar, RoundTrip) {
  TestServer server(TestServer::Kind::Http);
  http::Manager manager = httptest::testManager();
  http::CookieJar jar;
  // Copied while the jar is still empty, so cookies seen through both names can only come from
  // shared storage.
  http::CookieJar sameJar = jar;
  server.enqueue(answer(404, "Not Found",
                        {{"Set-Cookie", "a=1; Path=/"},
                         {"Set-Cookie", "b=2; Path=/"},
                         {"Set-Cookie", "other=3; Path=/elsewhere"}},
                        ""));
  // Max-Age=0 deletes a. The cookie c has no Path, so it gets the default path of /x, which is
  // "/", and therefore also goes to /next.
  server.enqueue(
      answer(302, "Found",
             {{"Location", "/next"}, {"Set-Cookie", "a=; Max-Age=0"}, {"Set-Cookie", "c=3"}}, ""));
  server.enqueue(answer(200, "OK", {}, ""));
  server.enqueue(answer(200, "OK", {{"Set-Cookie", "unseen=1"}}, ""));
  server.enqueue(answer(200, "OK", {}, ""));
  server.enqueue(answer(200, "OK", {}, ""));

  EXPECT_EQ(manager.httpLbs(get(http::Scheme::Http, server.port(), "/x"), &jar).status.statusCode,
            404);
  manager.httpLbs(get(http::Scheme::Http, server.port(), "/x"), &sameJar);
  manager.httpLbs(get(http::Scheme::Http, server.port(), "/x"));  // no jar: nothing sent or kept
  manager.httpLbs(get(http::Scheme::Http, server.port(), "/x"), &jar);
  manager.httpLbs(get(http::Scheme::Http, server.port(), "/x"));

  EXPECT_EQ(cookieHeader(server.nextRequest()), "(none)");
  EXPECT_EQ(cookieHeader(server.nextRequest()), "a=1; b=2");
  EXPECT_EQ(cookieHeader(server.nextRequest()), "b=2; c=3");  // the redirect's hop
  EXPECT_EQ(cookieHeader(server.nextRequest()), "(none)");
  EXPECT_EQ(cookieHeader(server.nextRequest()), "b=2; c=3");
  EXPECT_EQ(cookieHeader(server.nextRequest()), "(none)");
  // The matcher also fixes the number of cookies, so it proves that a and unseen are absent. other
  // is stored although its path kept it out of every request above.
  EXPECT_THAT(jar.cookies(), testing::UnorderedElementsAre(testing::EndsWith("\tb\t2"),
                                                           testing::EndsWith("\tc\t3"),
                                                           testing::EndsWith("\tother\t3")));
}

}  // namespace
