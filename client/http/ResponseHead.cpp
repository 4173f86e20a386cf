/*
 * Turns the lines of a response head into a status line and a list of headers, one line per call.
 * The state picks the parser: outside a head a status line is expected, inside one a header, a
 * folded continuation or the blank line that ends it. A blank line under a status below 200 goes
 * back to waiting for a status line, so the final head replaces the interim one.
 */
#include "http/ResponseHead.hpp"

#include <algorithm>

#include "http/Ascii.hpp"

namespace http::detail {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<StatusLine> parseStatusLine(std::string_view line) {
  // "HTTP/1.1 200" is the shortest form; the reason may be missing or empty.
  constexpr std::string_view kPrefix = "HTTP/";
  // 12 characters less the 5 of the prefix leave at least 7, so the fixed indices below exist and
  // substr(7) is at worst empty.
  if (line.size() < 12 || !line.starts_with(kPrefix)) return std::nullopt;
  std::string_view v = line.substr(kPrefix.size());
  if (!isDigit(v[0]) || v[1] != '.' || !isDigit(v[2]) || v[3] != ' ') return std::nullopt;
  std::string_view code = v.substr(4, 3);
  if (!std::all_of(code.begin(), code.end(), isDigit)) return std::nullopt;
  std::string_view rest = v.substr(7);
  // Refuses a code that runs on: "HTTP/1.1 2000" leaves "0" here.
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  StatusLine parsed;
  parsed.version = HttpVersion{v[0] - '0', v[2] - '0'};
  parsed.status.statusCode = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  // Drops the one space before the reason. An empty rest takes substr(0), as substr(1) would
  // throw.
  parsed.status.statusMessage = std::string(rest.substr(std::min<std::size_t>(rest.size(), 1)));
  return parsed;
}

std::optional<Header> parseHeaderLine(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(0, colon);
  if (name.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return Header{std::string(name), std::string(trimBlanks(line.substr(colon + 1)))};
}

ResponseHead::Line ResponseHead::take(std::string_view raw) {
  if (complete_) return Line::Accepted;
  std::string_view line = withoutLineEnd(raw);
  if (!inHead_) {
    std::optional<StatusLine> parsed = parseStatusLine(line);
    if (!parsed) return Line::InvalidStatusLine;
    statusLine_ = std::move(*parsed);
    // Headers of an interim head must not show up in the final one.
    headers_.clear();
    inHead_ = sawStatusLine_ = true;
    return Line::Accepted;
  }
  if (line.empty()) {
    inHead_ = false;
    // An interim head (100 Continue, 103 Early Hints) is followed by the real one.
    complete_ = statusLine_.status.statusCode >= 200;
    return Line::Accepted;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    // A folded line continues the value of the header before it.
    if (headers_.empty()) return Line::InvalidHeader;
    // "a" continued by "  b" becomes "a b"; an empty value gets no leading space, and a line of
    // blanks adds nothing.
    std::string_view more = trimBlanks(line);
    std::string& value = headers_.back().second;
    if (!more.empty()) value.append(value.empty() ? "" : " ").append(more);
    return Line::Accepted;
  }
  std::optional<Header> header = parseHeaderLine(line);
  if (!header) return Line::InvalidHeader;
  headers_.push_back(std::move(*header));
  return Line::Accepted;
}

// The view points into headers_, so it must not be used after takeHeaders or a further take that
// changes them.
std::optional<std::string_view> ResponseHead::find(std::string_view name) const {
  for (const Header& h : headers_) {
    if (equalsIgnoringCase(h.first, name)) return h.second;
  }
  return std::nullopt;
}

}  // namespace http::detail
