#pragma once
// Small ASCII helpers for header names, host names and environment values.
#include <string>
#include <string_view>

namespace http::detail {

inline bool isAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline char toLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string toLowerAscii(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Without the blanks and tabs at both ends.
std::string_view trimBlanks(std::string_view s);
// "%XY" sequences replaced by their byte; a "%" without two hex digits is kept as it is.
std::string percentDecode(std::string_view s);

}  // namespace http::detail
