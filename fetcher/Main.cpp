// quindle: asks the E-utilities service for one fixed PubMed record and prints the outcome,
// result or error value alike, as one line on standard output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "PUBMED/Client.hpp"
#include "text/Sink.hpp"

namespace {

webapi::BaseUrl serviceBaseUrl() {
  return webapi::BaseUrl{webapi::Scheme::Https, "eutils.ncbi.nlm.nih.gov", 443, "entrez/eutils"};
}

void printOutcome(const std::variant<webapi::ServantError, PUBMED::Client::BsXml>& outcome) {
  text::FdSink out(STDOUT_FILENO);
  if (const auto* error = std::get_if<webapi::ServantError>(&outcome)) {
    webapi::showsPrec(0, *error, out);
  } else {
    PUBMED::Client::showsPrec(0, std::get<PUBMED::Client::BsXml>(outcome), out);
  }
  out.put('\n');
  out.flush();
}

void run() {
  http::Manager manager = http::newManager(http::tlsManagerSettings());
  webapi::ClientEnv env{manager, serviceBaseUrl(), std::nullopt};
  auto action = PUBMED::Client::fetch(std::optional<std::string>{"pubmed"},
                                      std::optional<std::string>{"xml"},
                                      std::vector<std::string>{"31059770", ""});
  printOutcome(webapi::runClientM(action, env));
}

std::string_view programName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "quindle";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name;
}

int fail(std::string_view program, std::string_view what) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(what.size()), what.data());
  return 1;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  // A reader that goes away must not kill us: the write then fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string_view program = programName(argv[0]);
  try {
    run();
    return 0;
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::broken_pipe) return 0;
    return fail(program, e.what());
  } catch (const std::exception& e) {
    return fail(program, e.what());
  }
}
