// A program built against the installed headers and library only.
#include <PUBMED/Client.hpp>
#include <text/Show.hpp>

#include <cstdio>

int main() {
  auto action = PUBMED::Client::fetch(std::optional<std::string>{"pubmed"}, std::nullopt,
                                      std::vector<std::string>{"1"});
  const webapi::Request& request = action.finishedRequest();
  // The string behind c_str() may be a temporary; it lives until the whole printf call has ended,
  // so the pointer holds for as long as it is read.
  std::printf("%s %zu %s\n", request.requestPath.c_str(), request.requestQueryString.size(),
              PUBMED::Client::show(PUBMED::Client::BsXml(std::string("a\n"))).c_str());
  return 0;
}
