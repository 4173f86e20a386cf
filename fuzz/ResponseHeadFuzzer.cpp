// The head of a response as libcurl hands it over, line by line. Each line on its own: a status
// line that parses is exactly "HTTP/<d>.<d> <ddd>" and the reason; a header line parses exactly
// when its name is non-empty and free of blanks, into that name and the value without blanks
// around it. The lines in sequence: the head reads them as the exchange does, up to the first
// rejected line, and its state stays consistent after each.
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.hpp"
#include "http/ResponseHead.hpp"

namespace {

using fuzzsupport::require;
using http::detail::ResponseHead;

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

void checkStatusLine(std::string_view line) {
  const auto parsed = http::detail::parseStatusLine(line);
  if (!parsed) return;
  const http::HttpVersion& v = parsed->version;
  const http::Status& s = parsed->status;
  require(v.major >= 0 && v.major <= 9 && v.minor >= 0 && v.minor <= 9, "one-digit version");
  require(s.statusCode >= 0 && s.statusCode <= 999, "three-digit status code");
  std::string code = std::to_string(s.statusCode);
  code.insert(0, 3 - code.size(), '0');
  const std::string start =
      "HTTP/" + std::to_string(v.major) + "." + std::to_string(v.minor) + " " + code;
  require(line == start || line == start + " " + s.statusMessage,
          "a status line is its version, code and reason, nothing else");
}

void checkHeaderLine(std::string_view line) {
  const auto parsed = http::detail::parseHeaderLine(line);
  const std::size_t colon = line.find(':');
  const bool wellFormed = colon != std::string_view::npos && colon > 0 &&
                          line.substr(0, colon).find_first_of(" \t") == std::string_view::npos;
  require(parsed.has_value() == wellFormed, "a header line needs a name without blanks");
  if (!parsed) return;
  require(parsed->first == line.substr(0, colon), "the name is everything before the colon");
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  require(parsed->second == value, "the value is the rest without blanks around it");
}

void checkHeadState(const ResponseHead& head) {
  if (head.complete()) {
    require(head.sawStatusLine() && !head.inHead(), "a complete head has ended");
    require(head.statusLine().status.statusCode >= 200, "a complete head is a final one");
  }
  for (const http::Header& h : head.headers()) {
    require(!h.first.empty() && h.first.find_first_of(" \t:") == std::string::npos,
            "a header name is non-empty, without blanks or colons");
    require(h.second.empty() || (!isBlank(h.second.front()) && !isBlank(h.second.back())),
            "a header value has no blanks around it");
  }
  if (!head.headers().empty()) {
    const http::Header& first = head.headers().front();
    require(head.find(first.first) == std::string_view(first.second),
            "find yields the first header of a name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = fuzzsupport::linesOf(fuzzsupport::bytesOf(data, size));
  ResponseHead head;
  for (const std::string_view line : lines) {
    checkStatusLine(withoutLineEnd(line));
    checkHeaderLine(withoutLineEnd(line));

    const bool wasComplete = head.complete();
    const std::size_t headerCount = head.headers().size();
    const bool expectsStatusLine = !head.inHead() && !wasComplete;
    const ResponseHead::Line taken = head.take(line);
    if (taken == ResponseHead::Line::InvalidStatusLine) {
      require(expectsStatusLine, "only a head's first line is rejected as a status line");
    }
    if (wasComplete) {
      require(taken == ResponseHead::Line::Accepted && head.headers().size() == headerCount,
              "lines after a complete head change nothing");
    }
    checkHeadState(head);
    if (taken != ResponseHead::Line::Accepted) break;
  }
  return 0;
}
