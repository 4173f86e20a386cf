// One exchange against the local plain HTTP server: what goes on the wire, and what each kind of
// answer turns into (a response, or which failure).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Manager.hpp"

namespace {

using httptest::failureOf;
using httptest::get;
using httptest::gzipped;
using testsupport::Answer;
using testsupport::Step;
using testsupport::TestServer;

// Builds the server's script for one connection: send the bytes as they are, then optionally one
// more step, such as Close or Reset, which carries no bytes. Malformed answers can be written this
// way because nothing adds or corrects a header.
Answer raw(std::string bytes, std::optional<Step::Kind> then = std::nullopt) {
  Answer steps{{Step::Kind::Send, std::move(bytes)}};
  if (then) steps.push_back({*then, ""});
  return steps;
}

// The text of a failure of the request GET /x?y=1 to the server: the exception's type, then
// its text form with the kind of failure and a message that matches `message`.
std::string failurePattern(const std::string& type, const std::string& kind,
                           const std::string& message = ".+") {
  // BodyReadError has no kind, so `kind` is ignored for it and the quoted message follows the
  // request directly. For HttpException the kind and message stand in parentheses, as in
  // (InvalidHeader "..."). `message` goes in unescaped and is itself a regular expression; the
  // default ".+" demands some text but accepts whatever libcurl words it as. The port is matched
  // as digits because it differs between servers.
  return "^" + type + ": " + (type == "BodyReadError" ? "BodyReadError" : "HttpExceptionRequest") +
         " Request \\{method = \"GET\", url = \"http://127\\.0\\.0\\.1:[0-9]+/x\\?y=1\"\\} " +
         (type == "BodyReadError" ? "\"" + message + "\"$"
                                  : "\\(" + kind + " \"" + message + "\"\\)$");
}

// Whether `response` is set decides which half of the case counts: with it the failure fields are
// ignored, without it the exchange has to throw.
struct AnswerCase {
  std::string name;
  Answer answer;
  std::optional<http::Response> response{};  // what the exchange yields, or
  std::string failureType{};                 // the exception it throws,
  std::string failureKind{};
  std::string failureMessage{};  // a pattern of its text
};

// Builds the complete expected value, since the test compares status, headers, version and body in
// one equality. The version defaults to HTTP/1.1, so only the HTTP/1.0 case passes another.
http::Response response(int code, std::string reason, http::Headers headers, std::string_view body,
                        http::HttpVersion version = {1, 1}) {
  return http::Response{{code, std::move(reason)}, std::move(headers), version, http::Bytes(body)};
}

AnswerCase ok(std::string name, Answer answer, http::Response expected) {
  return {.name = std::move(name), .answer = std::move(answer), .response = std::move(expected)};
}
// Leaves `response` empty, which is what makes the test expect an exception.
AnswerCase fails(std::string name, Answer answer, std::string type, std::string kind,
                 std::string message = ".+") {
  return {.name = std::move(name),
          .answer = std::move(answer),
          .failureType = std::move(type),
          .failureKind = std::move(kind),
          .failureMessage = std::move(message)};
}

// What a failure says of a head that the connection cut off, whatever libcurl reported.
const std::string kCutHead = "the connection ended inside the response head";

// These three constants depend on each other in this order: the compressed form is made from the
// text, and the length from the compressed form. Within one source file they are initialized top
// to bottom, so they must not be reordered.
const std::string kXml = "<eSearchResult><Count>1</Count></eSearchResult>";
const std::string kGzXml = gzipped(kXml);
// The length of the compressed bytes, as Content-Length counts what is on the wire and not the
// inflated text.
const std::string kLen = std::to_string(kGzXml.size());

// The body is inflated only if the first Content-Encoding is exactly "gzip" in lower case and the
// type is not application/x-tar. The headers stay as received even then, so an inflated response
// still carries the compressed length. Header order, duplicates and letter case are kept, while
// blanks around values are trimmed: ": \t 2  " becomes "2". Interim heads and chunked trailers
// leave no trace in the response.
std::vector<AnswerCase> answerCases() {
  using K = Step::Kind;
  // How the connection ends decides the failure. With 4 of 10 body bytes sent, Close gives
  // IncompleteBody but Reset gives BodyReadError. Before the head is finished, Reset gives
  // ConnectionFailure, while Close gives IncompleteHeaders, or NoResponseDataReceived if nothing
  // was sent at all. TruncatedGzip is different: its Content-Length of 10 matches the 10 bytes
  // sent, so the transfer is complete and only the inflating can notice the missing rest.
  return {
      ok("HeadersInOrderWithDuplicatesOddCaseAndTrimmedValues",
         raw("HTTP/1.1 200 OK\r\nX-B: 1\r\nset-COOKIE:a=1\r\nX-B: \t 2  \r\nContent-Length: 5\r\n"
             "\r\nhello"),
         response(200, "OK",
                  {{"X-B", "1"}, {"set-COOKIE", "a=1"}, {"X-B", "2"}, {"Content-Length", "5"}},
                  "hello")),
      ok("Http10WithLongReason",
         raw("HTTP/1.0 404 Not Found Here\r\nContent-Length: 3\r\n\r\nnop", K::Close),
         response(404, "Not Found Here", {{"Content-Length", "3"}}, "nop", {1, 0})),
      ok("NoReasonPhrase", raw("HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n"),
         response(200, "", {{"Content-Length", "0"}}, "")),
      ok("InterimHeadIsNotTheResponse",
         raw("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
             "2\r\n\r\nok"),
         response(200, "OK", {{"Content-Length", "2"}}, "ok")),
      ok("ChunkedWithTrailer",
         raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n"
             "0\r\nX-Trailer: t\r\n\r\n"),
         response(200, "OK", {{"Transfer-Encoding", "chunked"}}, "hello world")),
      ok("BodyUntilClose", raw("HTTP/1.1 200 OK\r\n\r\nto the end", K::Close),
         response(200, "OK", {}, "to the end")),
      ok("NoContent", raw("HTTP/1.1 204 No Content\r\n\r\n"), response(204, "No Content", {}, "")),
      ok("MultipleChoicesWithoutLocationIsFinal",
         raw("HTTP/1.1 300 Multiple Choices\r\nContent-Length: 1\r\n\r\n?"),
         response(300, "Multiple Choices", {{"Content-Length", "1"}}, "?")),
      ok("GzipInflated",
         raw("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: "
             "gzip\r\nContent-Length: " +
             kLen + "\r\n\r\n" + kGzXml),
         response(
             200, "OK",
             {{"Content-Type", "text/xml"}, {"Content-Encoding", "gzip"}, {"Content-Length", kLen}},
             kXml)),
      ok("GzipInflatedFromChunks",
         raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [] {
               std::string chunks;
               // One chunk per compressed byte, so chunk borders fall inside the gzip header, the
               // data and the trailer. `std::string(1, c)` also keeps a zero byte as one byte of
               // data.
               for (char c : kGzXml) chunks += "1\r\n" + std::string(1, c) + "\r\n";
               // The chunk of size 0 followed by an empty line ends the body; without it the
               // answer would count as cut off.
               return chunks + "0\r\n\r\n";
             }()),
         response(200, "OK", {{"Content-Encoding", "gzip"}, {"Transfer-Encoding", "chunked"}},
                  kXml)),
      ok("TarIsNotInflated",
         raw("HTTP/1.1 200 OK\r\nContent-Type: application/x-tar\r\nContent-Encoding: gzip\r\n"
             "Content-Length: " +
             kLen + "\r\n\r\n" + kGzXml),
         response(200, "OK",
                  {{"Content-Type", "application/x-tar"},
                   {"Content-Encoding", "gzip"},
                   {"Content-Length", kLen}},
                  kGzXml)),
      ok("OnlyTheFirstContentEncodingCounts",
         raw("HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Encoding: gzip\r\n"
             "Content-Length: " +
             kLen + "\r\n\r\n" + kGzXml),
         response(200, "OK",
                  {{"Content-Encoding", "identity"},
                   {"Content-Encoding", "gzip"},
                   {"Content-Length", kLen}},
                  kGzXml)),
      ok("OtherEncodingIsNotInflated",
         raw("HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nContent-Length: " + kLen + "\r\n\r\n" +
             kGzXml),
         response(200, "OK", {{"Content-Encoding", "GZIP"}, {"Content-Length", kLen}}, kGzXml)),
      fails("BrokenGzip",
            raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\nnot gzip!"),
            "HttpException", "InvalidGzip"),
      fails("TruncatedGzip",
            raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\n" +
                kGzXml.substr(0, 10)),
            "HttpException", "InvalidGzip"),
      fails("BodyShorterThanContentLength",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nfour", K::Close), "HttpException",
            "IncompleteBody"),
      fails("ChunkedBodyCutOff",
            raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", K::Close),
            "HttpException", "IncompleteBody"),
      fails("BrokenChunking",
            raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"),
            "HttpException", "InvalidChunkedBody"),
      fails("ResetDuringBody", raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nfour", K::Reset),
            "BodyReadError", ""),
      fails("ResetBeforeHead", Answer{{K::Reset, ""}}, "HttpException", "ConnectionFailure"),
      fails("ResetInsideHead", raw("HTTP/1.1 200 OK\r\nContent-", K::Reset), "HttpException",
            "ConnectionFailure"),
      fails("ClosedInsideTheHeadWithoutFraming",
            raw("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-1: abc", K::Close), "HttpException",
            "IncompleteHeaders", kCutHead),
      fails("ClosedInsideTheHeadAfterALength",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-1: abc", K::Close), "HttpException",
            "IncompleteHeaders", kCutHead),
      fails("ClosedInsideTheHeadOfAChunkedBody",
            raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", K::Close), "HttpException",
            "IncompleteHeaders", kCutHead),
      fails("ClosedWithoutAnswer", Answer{{K::Close, ""}}, "HttpException",
            "NoResponseDataReceived"),
      fails("GarbageStatusLine", raw("HELLO WORLD\r\n\r\n", K::Close), "HttpException",
            "InvalidStatusLine"),
      fails("StatusCodeNotANumber", raw("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"),
            "HttpException", "InvalidStatusLine"),
      fails("ContentLengthsDisagree",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"),
            "HttpException", "InvalidHeader"),
      fails("ContentLengthListDisagrees",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 3, 5\r\n\r\nabcde"), "HttpException",
            "InvalidHeader"),
      fails("HeaderWithoutColon",
            raw("HTTP/1.1 200 OK\r\nno colon here\r\nContent-Length: 0\r\n\r\n"), "HttpException",
            "InvalidHeader"),
  };
}

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

// Each case gets its own server and manager, so no connection or queued answer carries over from
// one case to the next.
TEST_P(AnswerTest, YieldsTheResponseOrTheFailure) {
  const AnswerCase& c = GetParam();
  TestServer server(TestServer::Kind::Http);
  server.enqueue(c.answer);
  http::Manager manager = httptest::testManager();
  // The method and target are fixed because failurePattern has them written into its expression;
  // changing them here breaks every failure case.
  http::Request request = get(http::Scheme::Http, server.port(), "/x?y=1");
  if (c.response) {
    EXPECT_EQ(manager.httpLbs(request), *c.response);
  } else {
    // If the call returns normally, failureOf gives "no exception", which cannot match the
    // pattern, so an unexpected success fails the test too.
    EXPECT_THAT(
        failureOf([&] { manager.httpLbs(request); }),
        testing::MatchesRegex(failurePattern(c.failureType, c.failureKind, c.failureMessage)));
  }
  // Takes the one recorded request without checking it; what goes on the wire is the subject of
  // SentTest.
  server.nextRequest();
}

// The case name becomes part of the test name, so it has to be unique within the list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest, testing::ValuesIn(answerCases()),
                         [](const auto& info) { return info.param.name; });

struct SentCase {
  std::string name;
  std::string method;
  http::Headers headers;
  std::string requestLine;
  http::Headers sentAfterHost;  // every header after Host, in order
};

void PrintTo(const SentCase& c, std::ostream* os) {
  *os << c.name;
}

class SentTest : public testing::TestWithParam<SentCase> {};

TEST_P(SentTest, RequestGoesOnTheWireExactlyAsGiven) {
  const SentCase& c = GetParam();
  TestServer server(TestServer::Kind::Http);
  server.enqueue(testsupport::answer(200, "OK", {}, ""));
  // The target ends in a parameter with an empty value, which has to arrive unchanged in the
  // request line.
  http::Request request =
      get(http::Scheme::Http, server.port(), "/entrez/eutils/efetch.fcgi?db=pubmed&id=", c.headers);
  request.method = c.method;
  httptest::testManager().httpLbs(request);
  testsupport::RecordedRequest sent = server.nextRequest();
  EXPECT_EQ(sent.requestLine, c.requestLine);
  // Host is built at run time because it contains the server's port. It is expected as the first
  // header, and the headers of the case follow it.
  http::Headers expected{{"Host", "127.0.0.1:" + std::to_string(server.port())}};
  expected.insert(expected.end(), c.sentAfterHost.begin(), c.sentAfterHost.end());
  EXPECT_EQ(sent.headers, expected);
}

// "Accept-Encoding: gzip" is put before the caller's headers unless the caller gives an
// Accept-Encoding, which then is the only one sent. Caller headers keep their order and spelling,
// as the lower-case "accept" shows. X-Empty has to arrive with its empty value, although libcurl
// takes a plain "Name:" line as a wish to leave that header out.
INSTANTIATE_TEST_SUITE_P(
    Requests, SentTest,
    testing::Values(
        SentCase{"NoAcceptOfItsOwn",
                 "GET",
                 {},
                 "GET /entrez/eutils/efetch.fcgi?db=pubmed&id= HTTP/1.1",
                 {{"Accept-Encoding", "gzip"}}},
        SentCase{"AcceptGiven",
                 "GET",
                 {{"Accept", "text/xml"}},
                 "GET /entrez/eutils/efetch.fcgi?db=pubmed&id= HTTP/1.1",
                 {{"Accept-Encoding", "gzip"}, {"Accept", "text/xml"}}},
        SentCase{"SeveralHeadersInOrder",
                 "DELETE",
                 {{"X-One", "1"}, {"accept", "*/*"}, {"X-Empty", ""}},
                 "DELETE /entrez/eutils/efetch.fcgi?db=pubmed&id= HTTP/1.1",
                 {{"Accept-Encoding", "gzip"}, {"X-One", "1"}, {"accept", "*/*"}, {"X-Empty", ""}}},
        SentCase{"OwnAcceptEncoding",
                 "GET",
                 {{"Accept-Encoding", "identity"}},
                 "GET /entrez/eutils/efetch.fcgi?db=pubmed&id= HTTP/1.1",
                 {{"Accept-Encoding", "identity"}}}),
    [](const auto& info) { return info.param.name; });

// The answer announces 5 bytes and sends none, which is correct for HEAD. A client that treated it
// like GET would wait for a body that does not come. The Content-Length header is still reported,
// next to an empty body.
TEST(Head, HeadRequestReadsNoBody) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"));
  http::Request request = get(http::Scheme::Http, server.port(), "/x");
  request.method = "HEAD";
  EXPECT_EQ(httptest::testManager().httpLbs(request),
            response(200, "OK", {{"Content-Length", "5"}}, ""));
  EXPECT_EQ(server.nextRequest().requestLine, "HEAD /x HTTP/1.1");
}

TEST(Timeout, NoResponseHeadWithinTheTimeoutFails) {
  TestServer server(TestServer::Kind::Http);
  // A stalled connection sends nothing and stays open, so only the timeout can end the call.
  // shortTimeout sets it to 300 ms, which keeps the test quick.
  server.enqueue(Answer{{Step::Kind::Stall, ""}});
  http::Manager manager = httptest::testManager(httptest::shortTimeout());
  EXPECT_THAT(failureOf([&] { manager.httpLbs(get(http::Scheme::Http, server.port(), "/x?y=1")); }),
              testing::MatchesRegex(failurePattern("HttpException", "ResponseTimeout")));
  server.nextRequest();
}

// The scheme is https, yet no certificate matters here: the TCP connection is refused before TLS
// starts. The expected text holds the port twice, once in the request's URL and once in libcurl's
// message. The elapsed milliseconds vary, so they are matched as digits.
TEST(Connecting, RefusedConnectionNamesRequestAndLibcurlMessage) {
  // Stays alive until the end of the test, so that the port is still held by this object while the
  // manager tries to connect.
  const testsupport::RefusingPort refusing;
  const std::string port = std::to_string(refusing.port());
  http::Request request = get(http::Scheme::Https, refusing.port(), "/x?y=1");
  EXPECT_THAT(failureOf([&] { httptest::testManager().httpLbs(request); }),
              testing::MatchesRegex(
                  "^HttpException: HttpExceptionRequest Request \\{method = \"GET\", url = "
                  "\"https://127\\.0\\.0\\.1:" +
                  port +
                  "/x\\?y=1\"\\} \\(ConnectionFailure "
                  "\"Failed to connect to 127\\.0\\.0\\.1 port " +
                  port + " after [0-9]+ ms: Couldn't connect to server\"\\)$"));
}

TEST(Connecting, UnresolvableHostFails) {
  // A label longer than 63 bytes cannot be put into a DNS query, so the resolver fails at
  // once without asking any name server: the test stays on this machine.
  const std::string host = std::string(64, 'a') + ".invalid";
  // Port 80 is the default of http, so the URL in the expected text has no port, unlike the URLs
  // of the local servers.
  http::Request request = get(http::Scheme::Http, 80, "/", {}, host);
  EXPECT_THAT(failureOf([&] { httptest::testManager().httpLbs(request); }),
              testing::MatchesRegex("^HttpException: HttpExceptionRequest Request \\{method = "
                                    "\"GET\", url = \"http://" +
                                    host +
                                    "/\"\\} "
                                    "\\(ConnectionFailure \"Could not resolve host: " +
                                    host + "\"\\)$"));
}

}  // namespace
