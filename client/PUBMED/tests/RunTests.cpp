// Running search and fetch against a local server: what goes on the wire, and which outcome
// each kind of answer gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PUBMED/Client.hpp"
#include "TestServer.hpp"

namespace PUBMED::Client {
namespace {

using testsupport::Answer;
using testsupport::Step;
using testsupport::TestServer;
using Outcome = std::variant<webapi::ServantError, BsXml>;

// Built at the first call and then kept for the whole run, so tests that take their environment
// from envFor share one manager. ProgramsCanRunAnActionAsDocumented builds its own instead.
const http::Manager& manager() {
  static const http::Manager shared = http::newManager(http::tlsManagerSettings());
  return shared;
}

// The path has no leading slash, yet targets on the wire start with "/entrez/eutils/". Without a
// jar the environment carries std::nullopt. A jar passed in is copied, and the cookie test later
// reads its own object, so it relies on copies sharing one store.
webapi::ClientEnv envFor(std::uint16_t port, std::optional<http::CookieJar> jar = std::nullopt) {
  return webapi::ClientEnv{
      manager(), webapi::BaseUrl{webapi::Scheme::Http, "127.0.0.1", port, "entrez/eutils"},
      std::move(jar)};
}

// Index 0 is the error and index 1 the body, as in the variant above. Turning both into text lets
// one string comparison cover the alternative as well as its content.
std::string showOutcome(const Outcome& outcome) {
  return outcome.index() == 0 ? webapi::show(std::get<0>(outcome)) : show(std::get<1>(outcome));
}

// The text form of a response record with status line "HTTP/1.1 <status>", at precedence 11.
std::string response(const std::string& status, const std::string& headers,
                     const std::string& body) {
  // The arguments are pasted in as they are: status without its braces, headers as finished pairs
  // joined by commas, and body with its quotes and escapes already in place.
  return "(Response {responseStatusCode = Status {" + status + "}, responseHeaders = fromList [" +
         headers + "], responseHttpVersion = HTTP/1.1, responseBody = " + body + "})";
}

// Adds no header of its own, so a row that wants a Content-Length must list it. The last parameter
// of testsupport::answer stays at its default here; the NoContent row needs false there and
// therefore calls that function directly.
Answer withHeaders(int status, const std::string& reason,
                   const std::vector<std::pair<std::string, std::string>>& headers,
                   const std::string& body) {
  return testsupport::answer(status, reason, headers, body);
}

// The type goes out unchecked, so rows can pass an empty or malformed one. The length 4 is the
// size of "<a/>" and must change with it; unsupported() and invalid() repeat both values in the
// text they expect.
Answer xmlOk(std::string contentType) {
  return withHeaders(200, "OK", {{"Content-Type", std::move(contentType)}, {"Content-Length", "4"}},
                     "<a/>");
}

// The inside of "Status {...}", since response() puts the braces around it.
const std::string kOkStatus = "statusCode = 200, statusMessage = \"OK\"";

// The type appears twice in different forms: as the server sent it among the headers, and as the
// client shows it after parsing. "application/json; charset=utf-8" is thus shown as
// "application/json;charset=utf-8", without the blank.
std::string unsupported(const std::string& type, const std::string& shownType) {
  return "UnsupportedContentType " + shownType + " " +
         response(kOkStatus, "(\"Content-Type\",\"" + type + "\"),(\"Content-Length\",\"4\")",
                  "\"<a/>\"");
}

// A header that cannot be parsed leaves no media type to show, so the response follows the
// constructor name directly and carries the header as it was sent.
std::string invalid(const std::string& type) {
  return "InvalidContentTypeHeader " +
         response(kOkStatus, "(\"Content-Type\",\"" + type + "\"),(\"Content-Length\",\"4\")",
                  "\"<a/>\"");
}

// Decides how Run checks a row: the whole text, the kind of failure with libcurl's message left
// open, or an exception that leaves runClientM instead of a returned value.
enum class Expect { Exactly, ConnectionError, BodyReadError };

struct Exchange {
  // Becomes the end of a test name, so it must be unique in the table and hold nothing but
  // letters, digits and underscores, as GoogleTest demands.
  std::string name;
  Answer answer;
  Expect expect;
  // Stays empty for BodyReadError, where the exception's type is all that Run checks.
  std::string outcome;  // the whole text form; for a ConnectionError the kind of failure
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of a dump of the struct.
void PrintTo(const Exchange& exchange, std::ostream* os) {
  *os << exchange.name;
}

// The rows fix an order of checks: the status is judged before the content type. A type of "xml"
// gives InvalidContentTypeHeader with status 200 but FailureResponse with 500. Status 299 still
// counts as success, while 300 fails even with text/xml. A missing type is treated as
// application/octet-stream, and of two types the first decides.
std::vector<Exchange> exchanges() {
  // Bodies are shown byte by byte: c3 a9 0a becomes \195\169\n. How a body breaks off matters too.
  // Both broken bodies announce 10 bytes and send 4; a close then gives a returned ConnectionError
  // of kind IncompleteBody, but a reset makes the run throw BodyReadError.
  return {
      {"XmlBody", xmlOk("text/xml"), Expect::Exactly, "BsXml \"<a/>\""},
      {"Charset", xmlOk("text/xml; charset=UTF-8"), Expect::Exactly, "BsXml \"<a/>\""},
      {"UpperCase", xmlOk("TEXT/XML"), Expect::Exactly, "BsXml \"<a/>\""},
      {"MixedCase", xmlOk("Text/Xml"), Expect::Exactly, "BsXml \"<a/>\""},
      {"LowerCaseHeaderName", withHeaders(200, "OK", {{"content-type", "text/xml"}}, "\xc3\xa9\n"),
       Expect::Exactly, "BsXml \"\\195\\169\\n\""},
      {"NoContentType", withHeaders(200, "OK", {{"Content-Length", "4"}}, "<a/>"), Expect::Exactly,
       "UnsupportedContentType application/octet-stream " +
           response(kOkStatus, "(\"Content-Length\",\"4\")", "\"<a/>\"")},
      {"ApplicationXml", xmlOk("application/xml"), Expect::Exactly,
       unsupported("application/xml", "application/xml")},
      {"Html", xmlOk("text/html"), Expect::Exactly, unsupported("text/html", "text/html")},
      {"Wildcard", xmlOk("*/*"), Expect::Exactly, unsupported("*/*", "*/*")},
      {"JsonWithCharset", xmlOk("application/json; charset=utf-8"), Expect::Exactly,
       unsupported("application/json; charset=utf-8", "application/json;charset=utf-8")},
      {"EmptyContentType", xmlOk(""), Expect::Exactly, invalid("")},
      {"NoSlash", xmlOk("xml"), Expect::Exactly, invalid("xml")},
      {"TrailingSemicolon", xmlOk("text/xml;"), Expect::Exactly, invalid("text/xml;")},
      {"FirstOfTwoDecides",
       withHeaders(
           200, "OK",
           {{"Content-Type", "text/html"}, {"Content-Type", "text/xml"}, {"Content-Length", "4"}},
           "<a/>"),
       Expect::Exactly,
       "UnsupportedContentType text/html " +
           response(kOkStatus,
                    "(\"Content-Type\",\"text/html\"),(\"Content-Type\",\"text/xml\"),"
                    "(\"Content-Length\",\"4\")",
                    "\"<a/>\"")},
      {"NoContent",
       testsupport::answer(204, "No Content", {{"Content-Type", "text/xml"}}, "", false),
       Expect::Exactly, "BsXml \"\""},
      {"Status299",
       withHeaders(299, "Odd", {{"Content-Type", "text/xml"}, {"Content-Length", "4"}}, "<a/>"),
       Expect::Exactly, "BsXml \"<a/>\""},
      {"InterimThenOk",
       Answer{{Step::Kind::Send, "HTTP/1.1 199 Interim\r\n\r\n"}, xmlOk("text/xml").front()},
       Expect::Exactly, "BsXml \"<a/>\""},
      {"Status300",
       withHeaders(300, "Multiple Choices", {{"Content-Type", "text/xml"}, {"Content-Length", "4"}},
                   "<a/>"),
       Expect::Exactly,
       "FailureResponse " + response("statusCode = 300, statusMessage = \"Multiple Choices\"",
                                     "(\"Content-Type\",\"text/xml\"),(\"Content-Length\",\"4\")",
                                     "\"<a/>\"")},
      {"NotFound",
       withHeaders(404, "Not Found", {{"Content-Type", "text/xml"}, {"Content-Length", "5"}},
                   "oops!"),
       Expect::Exactly,
       "FailureResponse (Response {responseStatusCode = Status {statusCode = 404, statusMessage = "
       "\"Not Found\"}, responseHeaders = fromList "
       "[(\"Content-Type\",\"text/xml\"),(\"Content-Length\",\"5\")], responseHttpVersion = "
       "HTTP/1.1, responseBody = \"oops!\"})"},
      {"ServerErrorWithInvalidType",
       withHeaders(500, "Internal Server Error", {{"Content-Type", "xml"}, {"Content-Length", "4"}},
                   "<a/>"),
       Expect::Exactly,
       "FailureResponse " + response("statusCode = 500, statusMessage = \"Internal Server Error\"",
                                     "(\"Content-Type\",\"xml\"),(\"Content-Length\",\"4\")",
                                     "\"<a/>\"")},
      {"ResetBeforeHead", Answer{{Step::Kind::Reset, ""}}, Expect::ConnectionError,
       "ConnectionFailure"},
      {"ClosedBeforeHead", Answer{{Step::Kind::Close, ""}}, Expect::ConnectionError,
       "NoResponseDataReceived"},
      {"ClosedInsideTheHead",
       Answer{{Step::Kind::Send, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-1: abc"},
              {Step::Kind::Close, ""}},
       Expect::ConnectionError, "IncompleteHeaders"},
      {"TruncatedBody",
       Answer{{Step::Kind::Send,
               "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 10\r\n\r\n<a/>"},
              {Step::Kind::Close, ""}},
       Expect::ConnectionError, "IncompleteBody"},
      {"ResetInBody",
       Answer{{Step::Kind::Send,
               "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 10\r\n\r\n<a/>"},
              {Step::Kind::Reset, ""}},
       Expect::BodyReadError, ""},
  };
}

// Each answer is tried with both, since the outcome must not depend on which action was run.
enum class Endpoint { Search, Fetch };

// The arguments must stay in step with targetOf, which spells out the target they lead to.
webapi::ClientM<BsXml> actionFor(Endpoint endpoint) {
  return endpoint == Endpoint::Search ? search("asthma") : fetch("pubmed", "xml", {"31059770", ""});
}

// Every id becomes its own "id=" pair, an empty one included: {"31059770", ""} gives
// "id=31059770&id=".
std::string targetOf(Endpoint endpoint) {
  return endpoint == Endpoint::Search
             ? "/entrez/eutils/esearch.fcgi?term=asthma"
             : "/entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id=";
}

// A ConnectionError shows the HTTP client's exception as a text literal: the request, then the
// kind of failure and libcurl's own message, which is left open here.
void expectConnectionError(const std::string& shown, Endpoint endpoint, std::uint16_t port,
                           const std::string& kind) {
  // The message is itself shown as a string literal, so its inner quotes arrive as a backslash and
  // a quote. That is why the pattern needs three backslashes before each of them in the source.
  EXPECT_THAT(shown,
              ::testing::StartsWith(
                  "ConnectionError \"HttpExceptionRequest Request {method = \\\"GET\\\", url = "
                  "\\\"http://127.0.0.1:" +
                  std::to_string(port) + targetOf(endpoint) + "\\\"} (" + kind + " \\\""));
  // From the inside out: the escaped quote that ends libcurl's message, the parenthesis around the
  // kind, and the plain quote that ends the whole literal.
  EXPECT_THAT(shown, ::testing::EndsWith("\\\")\""));
  // A line break within the message must appear escaped, so that an outcome stays on one line.
  EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("\n")));
}

// The plain TEST(Run, ...) cases below share the name but not this class. GoogleTest lists them
// under "Run" and the parameterized ones under "Exchanges/Run", which matters when filtering.
class Run : public ::testing::TestWithParam<std::tuple<Endpoint, Exchange>> {};

TEST_P(Run, GivesTheOutcomeOfTheAnswer) {
  const auto& [endpoint, exchange] = GetParam();
  // A server for each case keeps queued answers and recorded requests apart. It also gives the
  // case a connection not used before, on which the HTTP stack does not repeat a request whose
  // answer ends before a whole head.
  TestServer server(TestServer::Kind::Http);
  // Must come before the run: runClientM returns when the exchange is over, so nothing could be
  // queued in between.
  server.enqueue(exchange.answer);
  const webapi::ClientM<BsXml> action = actionFor(endpoint);
  const webapi::ClientEnv env = envFor(server.port());

  switch (exchange.expect) {
    case Expect::Exactly:
      EXPECT_EQ(showOutcome(webapi::runClientM(action, env)), exchange.outcome);
      break;
    case Expect::ConnectionError:
      expectConnectionError(showOutcome(webapi::runClientM(action, env)), endpoint, server.port(),
                            exchange.outcome);
      break;
    case Expect::BodyReadError:
      // Unlike the other failures in the table, this one is no ServantError value, so showOutcome
      // would never get a result to show.
      EXPECT_THROW(webapi::runClientM(action, env), http::BodyReadError);
      break;
  }
  // Checked for failing answers too: whatever the outcome, the request itself must have gone out
  // correctly.
  EXPECT_EQ(server.nextRequest().requestLine, "GET " + targetOf(endpoint) + " HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Exchanges, Run,
                         ::testing::Combine(::testing::Values(Endpoint::Search, Endpoint::Fetch),
                                            ::testing::ValuesIn(exchanges())),
                         [](const ::testing::TestParamInfo<Run::ParamType>& info) {
                           // The endpoint in front keeps the names unique, because each row occurs
                           // twice: SearchXmlBody and FetchXmlBody.
                           return std::string(std::get<0>(info.param) == Endpoint::Search
                                                  ? "Search"
                                                  : "Fetch") +
                                  std::get<1>(info.param).name;
                         });

TEST(Run, ARefusedConnectionIsAConnectionError) {
  // Held until the loop has ended, since both endpoints are tried against the same port.
  const testsupport::RefusingPort refusing;
  const std::uint16_t port = refusing.port();

  for (const Endpoint endpoint : {Endpoint::Search, Endpoint::Fetch}) {
    // The same kind as for a reset before the head, so callers cannot tell the two apart by it.
    expectConnectionError(showOutcome(webapi::runClientM(actionFor(endpoint), envFor(port))),
                          endpoint, port, "ConnectionFailure");
  }
}

TEST(Run, APortOutsideItsRangeIsAConnectionError) {
  // The 0 is a placeholder. envFor takes a 16-bit port, in which 65536 would wrap round to 0, so
  // the bad value is set on the base URL directly.
  webapi::ClientEnv env = envFor(0);
  env.baseUrl.baseUrlPort = 65536;
  // No server is involved, and the text has the form of an InvalidUrlException without a request
  // record. It holds no message from libcurl and can be compared whole.
  EXPECT_EQ(showOutcome(webapi::runClientM(search(std::nullopt), env)),
            "ConnectionError \"InvalidUrlException "
            "\\\"http://127.0.0.1:65536/entrez/eutils/esearch.fcgi\\\" \\\"Invalid port\\\"\"");
}

struct Wire {
  std::string name;
  webapi::ClientM<BsXml> action;
  // The complete line, with method and version, as the server records it.
  std::string requestLine;
};

void PrintTo(const Wire& wire, std::ostream* os) {
  *os << wire.name;
}

class OnTheWire : public ::testing::TestWithParam<Wire> {};

// Exactly these headers, in this order: the client's own Host and Accept-Encoding, then the
// request's Accept; no User-Agent or anything else.
TEST_P(OnTheWire, SendsTheTargetWithAcceptAndTheClientsOwnHeadersOnly) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(xmlOk("text/xml"));
  // Also makes sure that the exchange has finished before the recorded request is examined.
  EXPECT_EQ(showOutcome(webapi::runClientM(GetParam().action, envFor(server.port()))),
            "BsXml \"<a/>\"");
  const testsupport::RecordedRequest received = server.nextRequest();
  EXPECT_EQ(received.requestLine, GetParam().requestLine);
  // ElementsAre fails on an extra, missing or reordered header. The Host value includes the port
  // because it is not the default one for HTTP.
  EXPECT_THAT(received.headers,
              ::testing::ElementsAre(std::pair<std::string, std::string>(
                                         "Host", "127.0.0.1:" + std::to_string(server.port())),
                                     std::pair<std::string, std::string>("Accept-Encoding", "gzip"),
                                     std::pair<std::string, std::string>("Accept", "text/xml")));
  EXPECT_EQ(received.body, "");
}

// An absent term leaves out the query with its question mark, while an empty one sends "?term=".
// Values are percent-encoded byte by byte: a blank becomes %20 and not a plus, é becomes its two
// UTF-8 bytes %C3%A9, and "a&b=c+d" becomes a%26b%3Dc%2Bd, so that it cannot be read as further
// parameters.
INSTANTIATE_TEST_SUITE_P(
    Requests, OnTheWire,
    ::testing::Values(
        Wire{"Fetch", fetch("pubmed", "xml", {"31059770", ""}),
             "GET /entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id= HTTP/1.1"},
        Wire{"FetchNothing", fetch(std::nullopt, std::nullopt, {}),
             "GET /entrez/eutils/efetch.fcgi HTTP/1.1"},
        Wire{"SearchAbsent", search(std::nullopt), "GET /entrez/eutils/esearch.fcgi HTTP/1.1"},
        Wire{"SearchEmpty", search(""), "GET /entrez/eutils/esearch.fcgi?term= HTTP/1.1"},
        Wire{"SearchUnicode", search("lung caf\u00e9"),
             "GET /entrez/eutils/esearch.fcgi?term=lung%20caf%C3%A9 HTTP/1.1"},
        Wire{"SearchReserved", search("a&b=c+d"),
             "GET /entrez/eutils/esearch.fcgi?term=a%26b%3Dc%2Bd HTTP/1.1"}),
    [](const ::testing::TestParamInfo<Wire>& info) { return info.param.name; });

// An action is a value that can be run again. The two answers differ on purpose: the second
// outcome must come from a second exchange and cannot be the first result handed out again.
TEST(Run, RunningTwiceSendsTwoIdenticalRequests) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(xmlOk("text/xml"));
  server.enqueue(withHeaders(404, "Not Found", {{"Content-Length", "0"}}, ""));
  const webapi::ClientM<BsXml> action = fetch("pubmed", "xml", {"31059770", ""});
  const webapi::ClientEnv env = envFor(server.port());

  EXPECT_EQ(showOutcome(webapi::runClientM(action, env)), "BsXml \"<a/>\"");
  EXPECT_THAT(showOutcome(webapi::runClientM(action, env)),
              ::testing::StartsWith("FailureResponse (Response {responseStatusCode = Status "
                                    "{statusCode = 404"));
  const testsupport::RecordedRequest first = server.nextRequest();
  const testsupport::RecordedRequest second = server.nextRequest();
  // Requests come back in the order of arrival. Their Host headers can be equal because both runs
  // go to the same port.
  EXPECT_EQ(first.requestLine, second.requestLine);
  EXPECT_EQ(first.headers, second.headers);
}

TEST(Run, AnActionNeverRunSendsNothing) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(xmlOk("text/xml"));
  // Building the action must have no effect. If it sent anything, its request would be recorded
  // before the search below, or a second connection would be counted.
  const webapi::ClientM<BsXml> neverRun = fetch("pubmed", "xml", {"1"});
  (void)webapi::runClientM(search("asthma"), envFor(server.port()));
  EXPECT_EQ(server.nextRequest().requestLine,
            "GET /entrez/eutils/esearch.fcgi?term=asthma HTTP/1.1");
  // Read after the run has ended, when the search has already made its connection.
  EXPECT_EQ(server.connectionsAccepted(), 1);
}

// Cookies must be stored even though the run ends in a FailureResponse, and must go out with the
// next run that uses the same environment.
TEST(Run, TheCookieJarKeepsCookiesOfAFailureAndSendsThemBack) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(withHeaders(404, "Not Found",
                             {{"Set-Cookie", "session=abc; Path=/"}, {"Content-Length", "0"}}, ""));
  server.enqueue(xmlOk("text/xml"));
  const http::CookieJar jar;
  const webapi::ClientEnv env = envFor(server.port(), jar);

  EXPECT_THAT(showOutcome(webapi::runClientM(search("a"), env)),
              ::testing::StartsWith("FailureResponse "));
  // Name and value are neighbouring fields of a tab-separated cookie line. ElementsAre also
  // demands that the jar holds exactly one cookie.
  EXPECT_THAT(jar.cookies(), ::testing::ElementsAre(::testing::HasSubstr("session\tabc")));
  EXPECT_EQ(showOutcome(webapi::runClientM(search("b"), env)), "BsXml \"<a/>\"");

  (void)server.nextRequest();
  // The request before this one, dropped above, was sent while the jar was still empty. The cookie
  // goes back as name and value, without its Path attribute.
  EXPECT_THAT(server.nextRequest().headers,
              ::testing::Contains(std::pair<std::string, std::string>("Cookie", "session=abc")));
}

// The surface that programs outside the project use, exactly as they write it.
TEST(Run, ProgramsCanRunAnActionAsDocumented) {
  TestServer server(TestServer::Kind::Http);
  server.enqueue(xmlOk("text/xml"));
  const std::uint16_t port = server.port();

  // Hides the function manager() within this test, so the environment really uses a manager built
  // the way an outside program builds it.
  http::Manager manager = http::newManager(http::tlsManagerSettings());
  webapi::ClientEnv env{manager,
                        webapi::BaseUrl{webapi::Scheme::Http, "127.0.0.1", port, "entrez/eutils"},
                        std::nullopt};
  // The types are written out instead of using auto or the Outcome alias, so a change to the
  // public result or argument type stops this test from compiling.
  std::variant<webapi::ServantError, PUBMED::Client::BsXml> outcome =
      webapi::runClientM(PUBMED::Client::search(std::optional<std::string>{"asthma"}), env);
  // Qualified calls, because a program outside the namespace has to name both show functions in
  // full.
  std::string line = outcome.index() == 0 ? webapi::show(std::get<0>(outcome))
                                          : PUBMED::Client::show(std::get<1>(outcome));

  EXPECT_EQ(line, "BsXml \"<a/>\"");
  (void)server.nextRequest();
}

}  // namespace
}  // namespace PUBMED::Client
