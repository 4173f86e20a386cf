#pragma once
// Local servers for the tests: a python process on 127.0.0.1 with an ephemeral port that
// answers each incoming request with the next scripted answer and records what it received.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fd.hpp"

namespace testsupport {

// What the server does with one request, step by step, after reading the request head (and
// the body announced by Content-Length).
struct Step {
  enum class Kind {
    Send,   // write `bytes` verbatim
    Close,  // close the connection cleanly (FIN)
    Reset,  // abort the connection (RST)
    Stall,  // write nothing more and wait until the client goes away
  };
  Kind kind;
  std::string bytes;
};
using Answer = std::vector<Step>;

// A well-formed answer: status line "HTTP/1.1 <status> <reason>", the headers in the order
// given (a Content-Length is added when `contentLength` is true and none is given), the body,
// then the connection stays open for the next request (keep-alive) unless `close` is set.
Answer answer(int status, const std::string& reason,
              const std::vector<std::pair<std::string, std::string>>& headers,
              const std::string& body, bool contentLength = true, bool close = false);

struct RecordedRequest {
  std::string requestLine;                                   // without CRLF
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;
  std::string tunnelTarget;  // proxy only: the CONNECT target this request came through, or ""
};

// The test CA and the certificates it signs, made with the openssl command once per test
// process in a temporary directory that is removed at exit.
struct TestPki {
  std::string dir;
  std::string caFile;  // CA certificate, PEM
  std::string caDir;   // a directory that holds only the CA certificate
  static const TestPki& get();
};

class TestServer {
 public:
  enum class Kind {
    Http,           // plain HTTP
    Tls,            // TLS, certificate for 127.0.0.1, localhost and eutils.ncbi.nlm.nih.gov
    TlsExpired,     // TLS, the same names, but the certificate has expired
    TlsWrongHost,   // TLS, certificate for another host name only
    TlsUntrusted,   // TLS, certificate from a CA the client does not trust
    Proxy,          // HTTP proxy: CONNECT tunnels are served by the proxy itself over TLS with
                    // the Tls kind's certificate (so tunnels to those three names verify);
                    // absolute-form plain requests are answered directly
    ProxyRefusing,  // HTTP proxy that answers every CONNECT with 407 and closes
  };
  explicit TestServer(Kind kind);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const;
  // Queues the answer for the next request the server receives (answers are used in order;
  // a request with no queued answer gets a 599 answer and fails the test on nextRequest()).
  void enqueue(const Answer& answer);
  // The next request that the server received, in order; blocks until there is one and fails
  // the test when the server ends without one.
  RecordedRequest nextRequest();
  // How many connections the server has accepted so far (for connection reuse tests).
  int connectionsAccepted();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that refuses every connection for as long as this object lives: its
// socket is bound but never listens.
class RefusingPort {
 public:
  RefusingPort();
  std::uint16_t port() const { return port_; }

 private:
  Fd socket_;
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
