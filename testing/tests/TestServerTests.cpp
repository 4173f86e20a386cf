// The local test servers serve scripted answers and record what they receive: checked with a
// plain socket for HTTP and with libcurl, verifying against the test CA, for TLS and the proxy.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "TestServer.hpp"

namespace {

using testsupport::answer;
using testsupport::RecordedRequest;
using testsupport::Step;
using testsupport::TestPki;
using testsupport::TestServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Runs scripted exchanges against a test server and checks both what the client got and what the
// server recorded. The tests share one order: start a server, queue its answers where the script
// needs them, act as the client, then read the recorded requests, because reading one blocks until
// it has arrived. Plain HTTP tests use this blocking loopback socket, which shows exact bytes and
// the way a connection ends. TLS and proxy tests go through fetch(), which hands back libcurl's
// result code, error text and body for comparison.
class Socket {
 public:
  explicit Socket(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and do not
    // compile in a constructor. A failed connect is recorded and the test runs on.
    EXPECT_EQ(connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  void send(const std::string& bytes) const {
    // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a SIGPIPE
    // that would kill the test process. ASSERT leaves only this method, so the calling test
    // continues.
    ASSERT_EQ(::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Blocks until `size` bytes have arrived; on an end of stream or an error it returns the shorter
  // string, which the caller's comparison then reports.
  std::string receive(std::size_t size) const {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < size) {
      // The cap leaves bytes beyond `size` unread for the next call. For a size of 5000, the first
      // read takes at most 4096 bytes, and if it gets them all the next takes at most 904.
      const ssize_t n = recv(fd_.get(), buffer, std::min(sizeof buffer, size - bytes.size()), 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // Reads until the server ends the connection; the errno of the end, 0 for a clean close.
  int receiveToEnd() const {
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_.get(), buffer, sizeof buffer, 0);
      if (n == 0) return 0;
      // An interrupted read is retried, as is one that returned data, so only a real error ends
      // the loop here.
      if (n < 0 && errno != EINTR) return errno;
    }
  }

 private:
  testsupport::Fd fd_;
};

TEST(TestServer, RecordsRequestsInOrderAndKeepsTheConnection) {
  TestServer server(TestServer::Kind::Http);
  const std::string first = "HTTP/1.1 200 OK\r\nX-A: 1\r\nx-a: 2\r\nContent-Length: 2\r\n\r\nhi";
  server.enqueue({{Step::Kind::Send, first}});
  server.enqueue(answer(404, "Not Found", {{"Content-Type", "text/xml"}}, "oops!"));

  Socket client(server.port());
  // The uneven spacing after the colons and the two spellings of Accept are deliberate: the record
  // must drop the surrounding blanks but keep the case, the order and both entries.
  client.send(
      "POST /a?b=c HTTP/1.1\r\nHost: x\r\nACCEPT:  text/xml \r\naccept:\t*/*\r\n"
      "Content-Length: 5\r\n\r\nhello");
  EXPECT_EQ(client.receive(first.size()), first);
  client.send("GET /second HTTP/1.1\r\nHost: x\r\n\r\n");
  // answer() was given no Content-Length, so it adds one after the given headers: 5 for "oops!".
  const std::string second =
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\noops!";
  EXPECT_EQ(client.receive(second.size()), second);

  const RecordedRequest post = server.nextRequest();
  EXPECT_EQ(post.requestLine, "POST /a?b=c HTTP/1.1");
  EXPECT_EQ(
      post.headers,
      (Headers{{"Host", "x"}, {"ACCEPT", "text/xml"}, {"accept", "*/*"}, {"Content-Length", "5"}}));
  EXPECT_EQ(post.body, "hello");
  EXPECT_EQ(post.tunnelTarget, "");
  EXPECT_EQ(server.nextRequest().requestLine, "GET /second HTTP/1.1");
  // A count of 1 after two requests shows that the first answer left the connection open.
  EXPECT_EQ(server.connectionsAccepted(), 1);
}

struct EndCase {
  const char* name;
  Step::Kind end;
  int expectedErrno;  // 0: a clean end of stream
  // gtest finds this overload by argument-dependent lookup and prints the case name instead of the
  // raw bytes of the struct.
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ConnectionEnd, EndsTheConnectionAsScripted) {
  TestServer server(TestServer::Kind::Http);
  // Announces 100 body bytes but sends 5, so the connection ends in the middle of a body.
  const std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
  server.enqueue({{Step::Kind::Send, partial}, {GetParam().end, ""}});
  Socket client(server.port());
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  // Takes exactly the scripted bytes first, so that receiveToEnd() has only the end left to
  // report.
  EXPECT_EQ(client.receive(partial.size()), partial);
  EXPECT_EQ(client.receiveToEnd(), GetParam().expectedErrno);
  EXPECT_EQ(server.nextRequest().requestLine, "GET / HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Ends, ConnectionEnd,
                         testing::Values(EndCase{"Close", Step::Kind::Close, 0},
                                         EndCase{"Reset", Step::Kind::Reset, ECONNRESET}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Fetched {
  CURLcode code;
  std::string error;
  std::string body;
};

// libcurl may call this several times per body, with data that is not null-terminated. Returning
// any count other than the bytes passed in would make it abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// GET `url` with libcurl, trusting only the test CA; `proxy` "" means a direct connection.
// Host names resolve to 127.0.0.1 only, so nothing can leave this machine.
Fetched fetch(const std::string& url, const std::string& proxy, std::uint16_t port) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  const std::string pinned = "eutils.ncbi.nlm.nih.gov:" + std::to_string(port) + ":127.0.0.1";
  std::unique_ptr<curl_slist, CurlListDeleter> resolve(curl_slist_append(nullptr, pinned.c_str()));
  Fetched fetched{CURLE_OK, std::string(CURL_ERROR_SIZE, '\0'), ""};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Options set on the handle take precedence over proxy variables in the environment, so the
  // route does not depend on the machine that runs the tests.
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, TestPki::get().caFile.c_str());
  // Clears the CA directory that libcurl may have built in, which would otherwise add the system's
  // authorities to the test CA.
  curl_easy_setopt(curl.get(), CURLOPT_CAPATH, nullptr);
  // Keeps libcurl from negotiating HTTP/2 over TLS; the tests expect HTTP/1.1 request lines.
  curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, fetched.error.data());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &fetched.body);
  fetched.code = curl_easy_perform(curl.get());
  // Cuts the zero-filled buffer at the end of libcurl's message; if nothing was written, the
  // result is empty.
  fetched.error.resize(fetched.error.find('\0'));
  return fetched;
}

struct TlsCase {
  const char* name;
  TestServer::Kind kind;
  CURLcode expectedCode;
  const char* expectedError;  // part of libcurl's message
  friend void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }
};

class TlsServer : public testing::TestWithParam<TlsCase> {};

TEST_P(TlsServer, ServesOnlyWithAValidCertificate) {
  TestServer server(GetParam().kind);
  server.enqueue(answer(200, "OK", {}, "secret"));
  const Fetched fetched =
      fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/tls", "", server.port());
  EXPECT_EQ(fetched.code, GetParam().expectedCode) << fetched.error;
  EXPECT_NE(fetched.error.find(GetParam().expectedError), std::string::npos) << fetched.error;
  // Holds for rejected certificates too, since the TCP connection is accepted before the TLS
  // handshake.
  EXPECT_EQ(server.connectionsAccepted(), 1);
  // With a rejected certificate no request is ever sent, so nextRequest() would have nothing to
  // return.
  if (GetParam().expectedCode == CURLE_OK) {
    EXPECT_EQ(fetched.body, "secret");
    EXPECT_EQ(server.nextRequest().requestLine, "GET /tls HTTP/1.1");
  }
}

// The three failing kinds share one result code, so the message text is what tells the causes
// apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TlsServer,
    testing::Values(TlsCase{"Trusted", TestServer::Kind::Tls, CURLE_OK, ""},
                    TlsCase{"Expired", TestServer::Kind::TlsExpired, CURLE_PEER_FAILED_VERIFICATION,
                            "certificate has expired"},
                    TlsCase{"WrongHost", TestServer::Kind::TlsWrongHost,
                            CURLE_PEER_FAILED_VERIFICATION, "'127.0.0.1'"},
                    TlsCase{"Untrusted", TestServer::Kind::TlsUntrusted,
                            CURLE_PEER_FAILED_VERIFICATION, "unable to get local issuer"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scripted bytes reach the client before the reset, also behind a TLS handshake.
TEST(TlsServerReset, DeliversWhatWasSentBeforeTheReset) {
  TestServer server(TestServer::Kind::Tls);
  server.enqueue({{Step::Kind::Send, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab"},
                  {Step::Kind::Reset, ""}});
  const Fetched fetched =
      fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/", "", server.port());
  // Only 2 of the 10 announced bytes arrive. The word "reset" in the message ties the failure to
  // the abort, and the body still holds what came before it.
  EXPECT_EQ(fetched.code, CURLE_RECV_ERROR) << fetched.error;
  EXPECT_NE(fetched.error.find("reset"), std::string::npos) << fetched.error;
  EXPECT_EQ(fetched.body, "ab");
}

TEST(ProxyServer, TunnelsHttpsAsTheServiceHost) {
  TestServer proxy(TestServer::Kind::Proxy);
  // One answer is enough for two recorded requests: the proxy handles the CONNECT itself, and the
  // GET inside the tunnel takes this one.
  proxy.enqueue(answer(200, "OK", {{"Content-Type", "text/xml"}}, "<a/>"));
  const Fetched fetched = fetch("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/x?y=1",
                                "http://127.0.0.1:" + std::to_string(proxy.port()), 443);
  ASSERT_EQ(fetched.code, CURLE_OK) << fetched.error;
  EXPECT_EQ(fetched.body, "<a/>");

  const RecordedRequest connect = proxy.nextRequest();
  EXPECT_EQ(connect.requestLine, "CONNECT eutils.ncbi.nlm.nih.gov:443 HTTP/1.1");
  EXPECT_EQ(connect.tunnelTarget, "");
  const RecordedRequest tunnelled = proxy.nextRequest();
  EXPECT_EQ(tunnelled.requestLine, "GET /entrez/eutils/x?y=1 HTTP/1.1");
  EXPECT_EQ(tunnelled.headers.at(0),
            (std::pair<std::string, std::string>{"Host", "eutils.ncbi.nlm.nih.gov"}));
  EXPECT_EQ(tunnelled.tunnelTarget, "eutils.ncbi.nlm.nih.gov:443");
  // The CONNECT and the tunnelled GET travel over the same client connection.
  EXPECT_EQ(proxy.connectionsAccepted(), 1);
}

TEST(ProxyServer, AnswersAbsoluteFormRequestsDirectly) {
  TestServer proxy(TestServer::Kind::Proxy);
  proxy.enqueue(answer(200, "OK", {}, "plain"));
  // For a plain http URL libcurl opens no tunnel but sends the proxy the full URL in the request
  // line, so the GET is the first request recorded.
  const Fetched fetched = fetch("http://eutils.ncbi.nlm.nih.gov/p",
                                "http://127.0.0.1:" + std::to_string(proxy.port()), 80);
  ASSERT_EQ(fetched.code, CURLE_OK) << fetched.error;
  EXPECT_EQ(fetched.body, "plain");
  const RecordedRequest request = proxy.nextRequest();
  EXPECT_EQ(request.requestLine, "GET http://eutils.ncbi.nlm.nih.gov/p HTTP/1.1");
  EXPECT_EQ(request.tunnelTarget, "");
}

TEST(ProxyServer, RefusingProxyAnswersConnectWith407) {
  // Nothing is queued, as this kind answers the CONNECT with 407 by itself, yet it still records
  // the request.
  TestServer proxy(TestServer::Kind::ProxyRefusing);
  const Fetched fetched = fetch("https://eutils.ncbi.nlm.nih.gov/",
                                "http://127.0.0.1:" + std::to_string(proxy.port()), 443);
  EXPECT_NE(fetched.code, CURLE_OK);
  EXPECT_NE(fetched.error.find("407"), std::string::npos) << fetched.error;
  EXPECT_EQ(proxy.nextRequest().requestLine, "CONNECT eutils.ncbi.nlm.nih.gov:443 HTTP/1.1");
}

}  // namespace
