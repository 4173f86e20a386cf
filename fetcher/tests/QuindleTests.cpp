// The program end to end: it reaches the service the way a user's network would, through an
// HTTPS proxy (the local test proxy, which answers for the service's host with a certificate
// from the test CA).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PUBMED/Client.hpp"
#include "ProgramRun.hpp"
#include "TestServer.hpp"

namespace {

using testsupport::Answer;
using testsupport::Step;
using testsupport::TestServer;

const std::string kServiceHost = "eutils.ncbi.nlm.nih.gov";
const std::string kRequestLine =
    "GET /entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id= HTTP/1.1";

Answer raw(std::string bytes, Step::Kind end = Step::Kind::Close) {
  return {{Step::Kind::Send, std::move(bytes)}, {end, ""}};
}

Answer ok(const std::string& contentType, const std::string& body) {
  return raw("HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// A record of realistic size with letters outside ASCII, quotes, tabs and line breaks.
std::string realisticRecord() {
  std::string body = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
  for (int i = 0; i < 400; ++i) {
    body += "\t<Author><LastName>Sch\xC3\xBCtz-M\xC3\xBCller</LastName><ForeName>Ren\xC3\xA9"
            "e</ForeName><Initials>R" + std::to_string(i) + "</Initials></Author>\r\n";
  }
  return body + "</PubmedArticleSet>\n";
}

programrun::Options throughProxy(const std::string& proxy) {
  programrun::Options options;
  options.setEnv = {{"https_proxy", proxy},
                    {"SYSTEM_CERTIFICATE_PATH", testsupport::TestPki::get().caFile}};
  options.unsetEnv = {"HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY",
                      "all_proxy", "ALL_PROXY"};
  return options;
}

programrun::Result runQuindle(TestServer& proxy, programrun::Options options) {
  auto base = throughProxy("http://127.0.0.1:" + std::to_string(proxy.port()));
  options.setEnv.insert(base.setEnv.begin(), base.setEnv.end());
  options.unsetEnv = base.unsetEnv;
  return programrun::run(QUINDLE_PROGRAM, options);
}

struct Case {
  const char* name;
  Answer answer;
  programrun::Stdout stdoutMode;
  int exitStatus;
  std::string out;        // standard output, exactly ("" also when nothing may be written)
  std::string errPrefix;  // standard error starts with this; "" means it must be empty
  bool outIsPrefix = false;  // `out` only begins the output (the rest is libcurl's wording)
};

const std::string kFailure404 =
    "FailureResponse (Response {responseStatusCode = Status {statusCode = 404, statusMessage = "
    "\"Not Found\"}, responseHeaders = fromList [(\"Content-Type\",\"text/xml\"),"
    "(\"Content-Length\",\"5\")], responseHttpVersion = HTTP/1.1, responseBody = \"oops!\"})\n";

std::vector<Case> cases() {
  const std::string record = realisticRecord();
  return {
      {"RealisticRecord", ok("text/xml; charset=UTF-8", record), programrun::Stdout::Captured, 0,
       PUBMED::Client::show(PUBMED::Client::BsXml(record)) + "\n", ""},
      {"SmallRecordExactly", ok("text/xml", "<a x=\"1\">\xC3\xA9\t9</a>\n"),
       programrun::Stdout::Captured, 0, "BsXml \"<a x=\\\"1\\\">\\195\\169\\t9</a>\\n\"\n", ""},
      {"EmptyBody", ok("text/xml", ""), programrun::Stdout::Captured, 0, "BsXml \"\"\n", ""},
      {"NotFound",
       raw("HTTP/1.1 404 Not Found\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\noops!"),
       programrun::Stdout::Captured, 0, kFailure404, ""},
      {"UnsupportedContentType",
       raw("HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=utf-8\r\n"
           "Content-Length: 2\r\n\r\n{}"),
       programrun::Stdout::Captured, 0,
       "UnsupportedContentType application/json;charset=utf-8 (Response {responseStatusCode = "
       "Status {statusCode = 200, statusMessage = \"OK\"}, responseHeaders = fromList "
       "[(\"Content-Type\",\"application/json;charset=utf-8\"),(\"Content-Length\",\"2\")], "
       "responseHttpVersion = HTTP/1.1, responseBody = \"{}\"})\n",
       ""},
      {"MissingContentType", raw("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"),
       programrun::Stdout::Captured, 0,
       "UnsupportedContentType application/octet-stream (Response {responseStatusCode = Status "
       "{statusCode = 200, statusMessage = \"OK\"}, responseHeaders = fromList "
       "[(\"Content-Length\",\"1\")], responseHttpVersion = HTTP/1.1, responseBody = \"x\"})\n",
       ""},
      {"InvalidContentTypeHeader",
       raw("HTTP/1.1 200 OK\r\nContent-Type: xml\r\nContent-Length: 1\r\n\r\nx"),
       programrun::Stdout::Captured, 0,
       "InvalidContentTypeHeader (Response {responseStatusCode = Status {statusCode = 200, "
       "statusMessage = \"OK\"}, responseHeaders = fromList [(\"Content-Type\",\"xml\"),"
       "(\"Content-Length\",\"1\")], responseHttpVersion = HTTP/1.1, responseBody = \"x\"})\n",
       ""},
      {"GarbageStatusLine", raw("SPDY/9 nonsense\r\n\r\n"), programrun::Stdout::Captured, 0,
       "ConnectionError \"", "", true},
      {"ResetDuringBody",
       {{Step::Kind::Send,
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100\r\n\r\npartial"},
        {Step::Kind::Reset, ""}},
       programrun::Stdout::Captured, 1, "", "quindle: "},
      {"BrokenPipe", ok("text/xml", record), programrun::Stdout::BrokenPipe, 0, "", ""},
      {"DevFullTinyBody", ok("text/xml", "<a/>"), programrun::Stdout::DevFull, 1, "",
       "quindle: "},
      {"DevFullLargeBody", ok("text/xml", record + record + record), programrun::Stdout::DevFull,
       1, "", "quindle: "},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Quindle : public ::testing::TestWithParam<Case> {};

TEST_P(Quindle, PrintsOneLineAndEndsAsExpected) {
  const Case& c = GetParam();
  TestServer proxy(TestServer::Kind::Proxy);
  proxy.enqueue(c.answer);
  programrun::Options options;
  options.stdoutMode = c.stdoutMode;
  const programrun::Result result = runQuindle(proxy, options);

  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
  if (c.outIsPrefix) {
    EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
  } else {
    EXPECT_EQ(result.out, c.out);
  }
  if (c.errPrefix.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err.rfind(c.errPrefix, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }

  const auto connect = proxy.nextRequest();
  EXPECT_EQ(connect.requestLine, "CONNECT " + kServiceHost + ":443 HTTP/1.1");
  const auto request = proxy.nextRequest();
  EXPECT_EQ(request.tunnelTarget, kServiceHost + ":443");
  EXPECT_EQ(request.requestLine, kRequestLine);
}

INSTANTIATE_TEST_SUITE_P(Answers, Quindle, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuindleRequest, SendsTheFixedRequestWithItsHeadersWhateverTheArguments) {
  TestServer proxy(TestServer::Kind::Proxy);
  proxy.enqueue(ok("text/xml", "<x/>"));
  programrun::Options options;
  options.args = {"--db", "nucleotide", "-h", "12345"};
  const programrun::Result result = runQuindle(proxy, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "BsXml \"<x/>\"\n");

  proxy.nextRequest();  // the CONNECT
  const auto request = proxy.nextRequest();
  EXPECT_EQ(request.requestLine, kRequestLine);
  // Exactly these, in this order: no User-Agent, nothing else.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Host", kServiceHost}, {"Accept-Encoding", "gzip"}, {"Accept", "text/xml"}};
  EXPECT_EQ(request.headers, expected);
  EXPECT_EQ(request.body, "");
}

TEST(QuindleFailures, RefusedConnectionIsPrintedAsAConnectionError) {
  const testsupport::RefusingPort refusing;
  auto options = throughProxy("http://127.0.0.1:" + std::to_string(refusing.port()));
  const programrun::Result result = programrun::run(QUINDLE_PROGRAM, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out.rfind("ConnectionError \"", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
  EXPECT_EQ(result.err, "");
}

TEST(QuindleFailures, ProxyWithAnotherSchemeEndsBeforeAnyRequest) {
  auto options = throughProxy("socks5://user:secret@127.0.0.1:1080");
  options.argv0 = "/some/where/quindle-renamed";
  const programrun::Result result = programrun::run(QUINDLE_PROGRAM, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("quindle-renamed: ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

}  // namespace
