// A hostile server: a few thousand search and fetch actions against local servers (plain HTTP
// and TLS) that answer at random, well or badly: resets, truncations, lying lengths, broken gzip
// and chunking, garbage heads, huge heads and slow starts among valid answers. Every run must end
// as a sound client ends it for what was sent: a result that holds exactly the body meant, an
// error value, or the BodyReadError that passes through; never a crash, a hang or a damaged body.
// The seed is printed; QUINDLE_HOSTILE_SEED=<n> repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "HostileAnswers.hpp"
#include "HttpTestSupport.hpp"
#include "PUBMED/Client.hpp"
#include "TestServer.hpp"
#include "text/Show.hpp"

namespace PUBMED::Client::hostile {
namespace {

using testsupport::Answer;
using testsupport::Step;
using testsupport::TestServer;

constexpr int kActions = 2000;
constexpr std::uint64_t kDefaultSeed = 20261221;
// Stalls cost a response timeout each: a few are enough.
constexpr int kMaxStalls = 5;
constexpr auto kStallTimeout = std::chrono::milliseconds(200);

struct Call {
  webapi::ClientM<BsXml> action;
  std::string target;
};

std::vector<Call> calls() {
  return {{search("asthma"), "/entrez/eutils/esearch.fcgi?term=asthma"},
          {search("lung caf\u00e9"), "/entrez/eutils/esearch.fcgi?term=lung%20caf%C3%A9"},
          {fetch("pubmed", "xml", {"31059770", ""}),
           "/entrez/eutils/efetch.fcgi?db=pubmed&retmode=xml&id=31059770&id="},
          {fetch(std::nullopt, std::nullopt, {}), "/entrez/eutils/efetch.fcgi"}};
}

struct Observed {
  std::optional<Outcome> outcome;
  bool bodyReadError = false;
  std::string exception;  // the text of an exception that left the run
};

Observed observe(const webapi::ClientM<BsXml>& action, const webapi::ClientEnv& env) {
  try {
    return {webapi::runClientM(action, env), false, ""};
  } catch (const http::BodyReadError& e) {
    return {std::nullopt, true, e.what()};
  } catch (const std::exception& e) {
    return {std::nullopt, false, std::string("unexpected exception: ") + e.what()};
  }
}

std::string clip(std::string text) {
  constexpr std::size_t kShown = 600;
  if (text.size() > kShown)
    text.replace(kShown, std::string::npos, "... (" + std::to_string(text.size()) + " bytes)");
  return text;
}

std::string showOutcome(const Outcome& outcome) {
  return outcome.index() == 0 ? webapi::show(std::get<0>(outcome)) : show(std::get<1>(outcome));
}

std::string describe(const Observed& observed) {
  return observed.outcome ? clip(showOutcome(*observed.outcome)) : clip(observed.exception);
}

std::string connectionErrorPrefix(const std::string& url) {
  return "HttpExceptionRequest Request {method = \"GET\", url = \"" + url + "\"} (";
}

// "BsXml", "FailureResponse", ..., "ConnectionError <kind>", "BodyReadError": for the counts.
std::string outcomeKind(const Observed& observed, const std::string& url) {
  if (observed.bodyReadError) return "BodyReadError";
  if (!observed.outcome) return "exception";
  if (observed.outcome->index() == 1) return "BsXml";
  static const char* const kNames[] = {"FailureResponse", "DecodeFailure", "UnsupportedContentType",
                                       "InvalidContentTypeHeader", "ConnectionError"};
  const webapi::ServantError& error = std::get<0>(*observed.outcome);
  std::string kind = kNames[error.index()];
  if (const auto* failure = std::get_if<webapi::ConnectionError>(&error)) {
    const std::string prefix = connectionErrorPrefix(url);
    if (failure->message.starts_with(prefix)) {
      const std::size_t end = failure->message.find(' ', prefix.size());
      kind += " " + failure->message.substr(prefix.size(), end - prefix.size());
    }
  }
  return kind;
}

// What is wrong with the run, or "" when it ended as the answer calls for.
std::string mismatch(const Expectation& expected, const Observed& observed,
                     const std::string& url) {
  if (expected.outcome) {
    if (observed.outcome == expected.outcome) return "";
    return "expected " + clip(showOutcome(*expected.outcome)) + "\n got " + describe(observed);
  }
  if (expected.bodyReadError) {
    const std::string prefix = "BodyReadError Request {method = \"GET\", url = \"" + url + "\"} \"";
    if (observed.bodyReadError && observed.exception.starts_with(prefix)) return "";
    return "expected a BodyReadError for " + url + "\n got " + describe(observed);
  }
  std::string wanted = "a ConnectionError";
  for (const std::string& kind : expected.connectionErrors) wanted += " " + kind;
  const std::string prefix = connectionErrorPrefix(url);
  const auto* error = observed.outcome && observed.outcome->index() == 0
                          ? std::get_if<webapi::ConnectionError>(&std::get<0>(*observed.outcome))
                          : nullptr;
  if (error == nullptr || !error->message.starts_with(prefix) || !error->message.ends_with("\")")) {
    return "expected " + wanted + " for " + url + "\n got " + describe(observed);
  }
  const std::string kind =
      outcomeKind(observed, url).substr(std::string("ConnectionError ").size());
  const auto& kinds = expected.connectionErrors;
  if (kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return "";
  return "expected " + wanted + "\n got " + describe(observed);
}

std::string describe(const Script& s) {
  std::string text;
  for (const Answer& answer : s.answers) {
    text += "\n answer:";
    for (const Step& step : answer) {
      switch (step.kind) {
        case Step::Kind::Send:
          text +=
              " send " + clip(text::renderToString(
                             [&](text::Sink& out) { text::showByteLiteral(step.bytes, out); }, ""));
          break;
        case Step::Kind::Close:
          text += " close";
          break;
        case Step::Kind::Reset:
          text += " reset";
          break;
        case Step::Kind::Stall:
          text += " stall";
          break;
      }
    }
  }
  return text;
}

// What is wrong with the requests that the server received, or "" when they are the ones due.
std::string requestProblem(TestServer& server, const std::vector<std::string>& due) {
  for (const std::string& line : due) {
    try {
      const std::string received = server.nextRequest().requestLine;
      if (received != line) {
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation): built once, to return
        return "\n the server received " + received + " where " + line + " was due";
      }
    } catch (const std::exception& e) {
      return "\n the server never received " + line + ": " + e.what();
    }
  }
  return "";
}

std::uint64_t seed() {
  const char* given = std::getenv("QUINDLE_HOSTILE_SEED");
  return given != nullptr && *given != '\0' ? std::stoull(given) : kDefaultSeed;
}

struct Server {
  TestServer server;
  http::Scheme scheme;
  bool connectionLeftOpen = false;
  std::string previous = " none";  // the answer before, which may have left bytes behind

  std::string url(const std::string& target) const {
    return std::string(scheme == http::Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(server.port()) + target;
  }
};

void printCounts(const char* title, const std::map<std::string, int>& counts) {
  std::cout << title << ":\n";
  for (const auto& [name, count] : counts) std::cout << "  " << count << "\t" << name << "\n";
}

TEST(HostileServer, EveryRunEndsAsTheAnswerCallsFor) {
  const std::uint64_t runSeed = seed();
  std::cout << "hostile server: seed " << runSeed << " (QUINDLE_HOSTILE_SEED repeats a run)\n";
  Random r(runSeed);
  Server plain{TestServer(TestServer::Kind::Http), http::Scheme::Http};
  Server tls{TestServer(TestServer::Kind::Tls), http::Scheme::Https};
  // Every answer but a stall runs with the default timeout, so that a loaded machine cannot
  // turn a slow valid answer into a timeout.
  const http::Manager patient = httptest::testManager();
  http::ManagerSettings shortTimeout = http::tlsManagerSettings();
  shortTimeout.responseTimeout = kStallTimeout;
  const http::Manager impatient = httptest::testManager(shortTimeout);
  const std::vector<Call> actions = calls();

  std::map<std::string, int> scenarioCounts;
  std::map<std::string, int> outcomeCounts;
  int stalls = 0;
  int overTls = 0;
  const auto start = std::chrono::steady_clock::now();
  int done = 0;
  for (; done < kActions; ++done) {
    Server& to = r.chance(25) ? tls : plain;
    const Scenario& scenario = drawScenario(r, to.connectionLeftOpen, stalls < kMaxStalls);
    const Script s = scenario.make(r, to.scheme);
    for (const Answer& answer : s.answers) to.server.enqueue(answer);
    const Call& call = r.pick(actions);
    const webapi::ClientEnv env{
        s.stalls ? impatient : patient,
        webapi::BaseUrl{to.scheme, "127.0.0.1", to.server.port(), "entrez/eutils"}, std::nullopt};
    const std::string url = to.url(call.target);

    const Observed observed = observe(call.action, env);
    std::string problem = mismatch(s.expected, observed, url);
    std::vector<std::string> requestLines{"GET " + call.target + " HTTP/1.1"};
    if (s.answers.size() == 2) requestLines.push_back("GET " + kRedirectTarget + " HTTP/1.1");
    problem += requestProblem(to.server, requestLines);
    if (!problem.empty() || ::testing::Test::HasFailure()) {
      ADD_FAILURE() << "action " << done << " of seed " << runSeed << ", " << scenario.label
                    << " over " << (to.scheme == http::Scheme::Https ? "TLS" : "plain HTTP") << ": "
                    << problem << describe(s)
                    << "\n previous answer to this server:" << to.previous;
      break;
    }
    ++scenarioCounts[scenario.label];
    ++outcomeCounts[outcomeKind(observed, url)];
    overTls += to.scheme == http::Scheme::Https;
    if (s.stalls) {
      ++stalls;
    } else {
      to.connectionLeftOpen = mayLeaveConnectionOpen(s);
      to.previous = std::string(" ") + scenario.label + describe(s);
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << "hostile server: " << done << " actions (" << overTls << " over TLS) in "
            << took.count() << " s\n";
  printCounts("answers", scenarioCounts);
  printCounts("outcomes", outcomeCounts);
}

}  // namespace
}  // namespace PUBMED::Client::hostile
