/*
 * Appends bytes to a request-line string, copying those in the unreserved set or the caller's
 * extra set and writing the others as a three-character escape.
 */
#include "webapi/PercentEncoding.hpp"

namespace webapi {
namespace {

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

void percentEncode(std::string_view bytes, std::string_view alsoKept, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) {
    if (unreserved(c) || alsoKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      // Unsigned first, since a negative char would give a negative table index: 0xC3 gives "C",
      // then "3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

}  // namespace webapi
