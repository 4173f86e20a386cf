// TLS: the server's certificate is checked against the certificates read when the manager was
// made (chain, validity, host name); a failure of the body over TLS is a BodyReadError.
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
using testsupport::answer;
using testsupport::TestPki;
using testsupport::TestServer;

enum class Trust { CaFile, CaDir, EmptyDir, Missing, EmptyPath, SystemSources };

struct TlsCase {
  std::string name;
  TestServer::Kind server;
  std::string host;
  Trust trust;
  std::string failure;  // a part of the failure's text, or "" for success
};

void PrintTo(const TlsCase& c, std::ostream* os) {
  *os << c.name;
}

class TlsTest : public testing::TestWithParam<TlsCase> {};

TEST_P(TlsTest, VerifiesTheServer) {
  const TlsCase& c = GetParam();
  httptest::TempDir empty;
  std::optional<std::string> path;
  switch (c.trust) {
    case Trust::CaFile:
      path = TestPki::get().caFile;
      break;
    case Trust::CaDir:
      path = TestPki::get().caDir;
      break;
    case Trust::EmptyDir:
      path = empty.path().string();
      break;
    case Trust::Missing:
      path = (empty.path() / "nothing-here.pem").string();
      break;
    case Trust::EmptyPath:
      path = "";
      break;
    case Trust::SystemSources:
      break;
  }
  TestServer server(c.server);
  http::Manager manager = httptest::testManager({{"SYSTEM_CERTIFICATE_PATH", path}});
  http::Request request = get(http::Scheme::Https, server.port(), "/x?y=1", {}, c.host);
  if (c.failure.empty()) {
    server.enqueue(answer(200, "OK", {}, "secure"));
    EXPECT_EQ(manager.httpLbs(request).body, "secure");
    server.nextRequest();
  } else {
    std::string failure = failureOf([&] { manager.httpLbs(request); });
    EXPECT_THAT(failure, testing::StartsWith("HttpException: HttpExceptionRequest Request "
                                             "{method = \"GET\", url = \"https://" +
                                             c.host));
    EXPECT_THAT(failure, testing::HasSubstr("(TlsFailure \"" + c.failure));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTest,
    testing::Values(
        TlsCase{"TrustedByBundle", TestServer::Kind::Tls, "127.0.0.1", Trust::CaFile, ""},
        TlsCase{"TrustedByDirectory", TestServer::Kind::Tls, "127.0.0.1", Trust::CaDir, ""},
        TlsCase{"TrustedByName", TestServer::Kind::Tls, "localhost", Trust::CaFile, ""},
        TlsCase{"NoCertificatesInDirectory", TestServer::Kind::Tls, "127.0.0.1", Trust::EmptyDir,
                "SSL certificate problem"},
        TlsCase{"NoSuchPath", TestServer::Kind::Tls, "127.0.0.1", Trust::Missing,
                "SSL certificate problem"},
        TlsCase{"EmptyPathTrustsNothing", TestServer::Kind::Tls, "127.0.0.1", Trust::EmptyPath,
                "SSL certificate problem"},
        TlsCase{"TestCaIsNotInTheSystemSources", TestServer::Kind::Tls, "127.0.0.1",
                Trust::SystemSources, "SSL certificate problem"},
        TlsCase{"Expired", TestServer::Kind::TlsExpired, "127.0.0.1", Trust::CaFile,
                "SSL certificate problem: certificate has expired"},
        TlsCase{
            "WrongHost", TestServer::Kind::TlsWrongHost, "127.0.0.1", Trust::CaFile,
            "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
        TlsCase{"UntrustedCa", TestServer::Kind::TlsUntrusted, "localhost", Trust::CaFile,
                "SSL certificate problem"}),
    [](const auto& info) { return info.param.name; });

TEST(TlsBody, ResetWhileTheBodyIsReadIsABodyReadError) {
  TestServer server(TestServer::Kind::Tls);
  server.enqueue(
      {{testsupport::Step::Kind::Send, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfew"},
       {testsupport::Step::Kind::Reset, ""}});
  http::Request request = get(http::Scheme::Https, server.port(), "/x");
  EXPECT_THAT(failureOf([&] { httptest::testManager().httpLbs(request); }),
              testing::StartsWith("BodyReadError: BodyReadError Request {method = \"GET\", url = "
                                  "\"https://127.0.0.1:" +
                                  std::to_string(server.port()) + "/x\"} \""));
  server.nextRequest();
}

}  // namespace
