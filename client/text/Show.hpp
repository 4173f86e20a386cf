#pragma once
// Text forms: a value is written as its constructor and fields, strings as escaped literals
// that hold only printable ASCII, so that any value stays on one line.
#include <string>
#include <string_view>

#include "text/Sink.hpp"

namespace text {

// The precedence of function application: an argument at a higher precedence than this is
// wrapped in parentheses when it is a constructor with fields.
inline constexpr int kAppPrec = 10;

// No character follows the rendering (end of the whole text).
inline constexpr int kNothingFollows = -1;

// The inside of a string literal (no enclosing quotes) for a sequence of character codes.
// `next` is the code of the first character that follows the rendering, or kNothingFollows;
// it decides the "\&" after a trailing numeric escape or "\SO".
void showLitBytes(std::string_view bytes, int next, Sink& out);     // codes 0..255, one per byte
void showLitUtf8(std::string_view utf8, int next, Sink& out);       // code points of UTF-8 text,
                                                                    // a bad sequence as U+FFFD
void showLitCodes(std::u32string_view codes, int next, Sink& out);  // any code points

// A whole double-quoted literal.
void showByteLiteral(std::string_view bytes, Sink& out);
void showTextLiteral(std::string_view utf8, Sink& out);

// String-returning forms; `following` is appended unchanged, and its first character decides
// a trailing "\&". showLitChar renders the double quote as itself: only a literal escapes it.
std::string showLitString(std::u32string_view codes, std::string_view following);
std::string showLitChar(char32_t code, std::string_view following);

// What render(Sink&) writes, followed by `following`, as a string.
template <class Render>
std::string renderToString(Render&& render, std::string_view following) {
  std::string text;
  {
    StringSink sink(text);
    render(sink);
    sink.append(following);
  }
  return text;
}

// Writes "(" before and ")" after body when open is true.
template <class Body>
void showParen(bool open, Sink& out, Body&& body) {
  if (open) out.put('(');
  body();
  if (open) out.put(')');
}

}  // namespace text
