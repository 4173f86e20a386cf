#include "media/MediaType.hpp"

#include <algorithm>
#include <utility>

namespace media {
namespace {

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

CIString ci(std::string_view s) {
  return CIString(std::string(s));
}

// "*" in an accepted name stands for any name.
bool nameMatches(const CIString& have, const CIString& accepted) {
  return accepted.foldedCase() == "*" || have == accepted;
}

}  // namespace

CIString::CIString(std::string original) : original_(std::move(original)), folded_(original_) {
  std::transform(folded_.begin(), folded_.end(), folded_.begin(), asciiLower);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

MediaType mediaType(std::string_view mainType, std::string_view subType) {
  return MediaType{ci(mainType), ci(subType), {}};
}

std::string renderHeader(const MediaType& m) {
  std::string out = m.mainType.original();
  out += '/';
  out += m.subType.original();
  for (const auto& [name, value] : m.parameters) {
    out += ';';
    out += name.original();
    out += '=';
    out += value.original();
  }
  return out;
}

std::string renderHeader(const std::vector<MediaType>& ms) {
  std::string out;
  for (const MediaType& m : ms) {
    if (!out.empty()) out += ',';
    out += renderHeader(m);
  }
  return out;
}

// The grammar is deliberately small: the value is split at every ";" and each piece is
// trimmed of blanks and tabs. The first piece is "main/sub", split at its first "/", both parts
// non-empty; every further piece is "name=value", split at its first "=", the name non-empty
// (trimmed again around the "="), the value possibly empty. Characters inside the names are not
// checked, quotes have no meaning (a quoted value keeps its quotes, and a ";" inside quotes still
// splits), and a parameter given twice keeps its last value.
std::optional<MediaType> parseAccept(std::string_view value) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t semi = value.find(';', start);
    pieces.push_back(trimBlanks(value.substr(start, semi - start)));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }

  const std::string_view type = pieces.front();
  const std::size_t slash = type.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) {
    return std::nullopt;
  }
  MediaType result = mediaType(type.substr(0, slash), type.substr(slash + 1));

  for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
    const std::size_t eq = piece->find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = trimBlanks(piece->substr(0, eq));
    if (name.empty()) return std::nullopt;
    result.parameters.insert_or_assign(ci(name), ci(trimBlanks(piece->substr(eq + 1))));
  }
  return result;
}

bool matches(const MediaType& m, const MediaType& accepted) {
  if (!nameMatches(m.mainType, accepted.mainType) || !nameMatches(m.subType, accepted.subType)) {
    return false;
  }
  return std::all_of(accepted.parameters.begin(), accepted.parameters.end(), [&](const auto& p) {
    const auto found = m.parameters.find(p.first);
    return found != m.parameters.end() && found->second == p.second;
  });
}

}  // namespace media
