#pragma once
// The hostile server's answers: random HTTP answers, well or badly formed, each with what a
// sound client must make of it. Built from a seeded generator, so that a seed repeats a run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PUBMED/Client.hpp"
#include "TestServer.hpp"

namespace PUBMED::Client::hostile {

using Outcome = std::variant<webapi::ServantError, BsXml>;

// Where a redirect of the server points, on the same server.
inline const std::string kRedirectTarget = "/entrez/eutils/moved.fcgi?from=hostile";

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Plain modulo keeps a seed's run the same with every standard library.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <class Container>
  const auto& pick(const Container& items) {
    return items[below(items.size())];
  }
  std::string bytes(std::size_t n);
  // Visible ASCII and bytes above 0x7f, with single blanks inside.
  std::string text(std::size_t n);
  // Mostly small bodies, now and then one of up to 1 MiB.
  std::string body();
  template <class T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
  }

 private:
  std::mt19937_64 engine_;
};

struct Expectation {
  std::optional<Outcome> outcome;             // the run returns exactly this, or
  bool bodyReadError = false;                 // it throws BodyReadError, or
  std::vector<std::string> connectionErrors;  // it returns a ConnectionError of one of these
                                              // kinds (any kind when empty)
};

struct Script {
  std::vector<testsupport::Answer> answers;  // one per request the client sends (two when
                                             // redirected)
  Expectation expected;
  bool stalls = false;  // run with the short response timeout
};

struct Scenario {
  const char* label;
  int weight;
  // The answer ends before a whole head. When that happens on a connection used before, the
  // HTTP stack sends the request again on a new one (the server may have closed the old one
  // just then), so such an answer goes only where no open connection is left.
  bool needsNewConnection;
  Script (*make)(Random&, http::Scheme);
};

// A case at random, by weight, among those that may come now: no answer that ends before its
// head while a connection may be left open, no stall when none is left.
const Scenario& drawScenario(Random& r, bool connectionLeftOpen, bool stallsLeft);

// Whether the client may still hold an open connection to the server after the script: every
// failure drops the connection, and so does a server that closes or resets it.
bool mayLeaveConnectionOpen(const Script& s);

}  // namespace PUBMED::Client::hostile
