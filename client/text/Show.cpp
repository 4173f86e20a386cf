#include "text/Show.hpp"

#if !defined(__SSE2__)
#error "the renderer's bulk scan uses SSE2, which every x86-64 processor has"
#endif
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace text {
namespace {

// What the character after an escape is, as far as the "\&" rule cares.
enum Follower : std::uint8_t { kOther, kDigit, kLetterH, kNoFollower };

constexpr Follower followerOf(char32_t c) {
  if (c >= '0' && c <= '9') return kDigit;
  return c == 'H' ? kLetterH : kOther;
}

Follower followerOfNext(int next) {
  return next < 0 ? kOther : followerOf(static_cast<char32_t>(next));
}

// The first character of a UTF-8 text is a digit or "H" exactly when its first byte is.
int firstCodeOf(std::string_view following) {
  return following.empty() ? kNothingFollows : static_cast<unsigned char>(following.front());
}

constexpr std::array<Follower, 256> makeFollowers() {
  std::array<Follower, 256> table{};
  for (unsigned b = 0; b < table.size(); ++b) table[b] = followerOf(b);
  return table;
}
constexpr std::array<Follower, 256> kFollowers = makeFollowers();

// The escapes of the codes below the blank: C escapes where they exist, else the control name.
constexpr std::array<std::string_view, 32> kControlEscapes = {
    "\\NUL", "\\SOH", "\\STX", "\\ETX", "\\EOT", "\\ENQ", "\\ACK", "\\a",    //
    "\\b",   "\\t",   "\\n",   "\\v",   "\\f",   "\\r",   "\\SO",  "\\SI",   //
    "\\DLE", "\\DC1", "\\DC2", "\\DC3", "\\DC4", "\\NAK", "\\SYN", "\\ETB",  //
    "\\CAN", "\\EM",  "\\SUB", "\\ESC", "\\FS",  "\\GS",  "\\RS",  "\\US"};

// The rendering of one byte, eight bytes in all so that one store writes it. The text holds
// the "\&" behind the escape where one may be needed; it counts only when the next character
// is the escape's ampBefore.
struct Escape {
  char text[6];
  std::uint8_t length;  // without the "\&"
  Follower ampBefore;
};
static_assert(sizeof(Escape) == 8);

constexpr Escape makeEscape(unsigned b) {
  Escape e{};
  const auto set = [&e](std::string_view s, Follower ampBefore) {
    std::copy(s.begin(), s.end(), e.text);
    e.length = static_cast<std::uint8_t>(s.size());
    e.ampBefore = ampBefore;
    if (ampBefore != kNoFollower) {
      e.text[s.size()] = '\\';
      e.text[s.size() + 1] = '&';
    }
  };
  if (b < kControlEscapes.size()) {
    set(kControlEscapes[b], b == 14 ? kLetterH : kNoFollower);  // "\SO" then "H" reads as "\SOH"
  } else if (b == '"') {
    set("\\\"", kNoFollower);
  } else if (b == '\\') {
    set("\\\\", kNoFollower);
  } else if (b < 0x7F) {
    const char self[1] = {static_cast<char>(b)};
    set({self, 1}, kNoFollower);
  } else if (b == 0x7F) {
    set("\\DEL", kNoFollower);
  } else {
    const char decimal[4] = {'\\', static_cast<char>('0' + b / 100),
                             static_cast<char>('0' + b / 10 % 10), static_cast<char>('0' + b % 10)};
    set({decimal, 4}, kDigit);  // a digit behind would read as part of the number
  }
  return e;
}

constexpr std::array<Escape, 256> makeEscapes() {
  std::array<Escape, 256> table{};
  for (unsigned b = 0; b < table.size(); ++b) table[b] = makeEscape(b);
  return table;
}
constexpr std::array<Escape, 256> kEscapes = makeEscapes();

// Output bounds, for reserving room before writing without checks.
constexpr std::size_t kMaxPerByte = 6;       // "\233\&"
constexpr std::size_t kMaxPerUtf8Byte = 8;   // a lone bad byte: "\65533\&"
constexpr std::size_t kMaxPerCode = 13;      // "\4294967295\&"
constexpr std::size_t kStoreOvershoot = 16;  // wide stores run ahead of the text they commit
constexpr std::size_t kPiece = 4096;         // input handled per reservation

constexpr std::size_t kBlock = 16;  // bytes checked at once

char* renderEscape(const Escape& e, bool amp, char* out) {
  std::memcpy(out, &e, sizeof e);
  return out + e.length + (amp ? 2 : 0);
}

char* renderByte(unsigned char b, Follower after, char* out) {
  const Escape& e = kEscapes[b];
  return renderEscape(e, e.ampBefore == after, out);
}

char* renderCode(char32_t c, Follower after, char* out) {
  if (c < kEscapes.size()) return renderByte(static_cast<unsigned char>(c), after, out);
  *out++ = '\\';
  out = std::to_chars(out, out + 10, static_cast<std::uint32_t>(c)).ptr;
  if (after == kDigit) {
    *out++ = '\\';
    *out++ = '&';
  }
  return out;
}

__m128i loadBlock(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void storeBlock(char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One bit per byte of the block that does not stand for itself.
unsigned escapeMask(__m128i v) {
  const __m128i printable = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F));  // 0x20..0x7F, signed
  const __m128i special = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable))) & 0xFFFFu;
}

// One bit per byte of the block whose escape needs "\&" before the byte behind it: a byte
// above 0x7F before a digit, or 14 before "H". `behind` is the block one byte further on.
unsigned ampMask(__m128i v, __m128i behind) {
  const __m128i digitBehind = _mm_and_si128(_mm_cmpgt_epi8(behind, _mm_set1_epi8('0' - 1)),
                                            _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), behind));
  const __m128i numeric = _mm_and_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), digitBehind);
  const __m128i shiftOut = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(14)),
                                         _mm_cmpeq_epi8(behind, _mm_set1_epi8('H')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(numeric, shiftOut)));
}

// Blocks with more escapes than this go byte by byte through the table; fewer are copied
// whole with the escapes written over their places.
constexpr int kDenseEscapes = 4;

bool isDense(unsigned escapes) {
  // Clears the lowest bits one by one: std::popcount is a library call on processors that
  // x86-64 guarantees, which need not have POPCNT.
  for (int k = 0; k < kDenseEscapes; ++k) escapes &= escapes - 1;
  return escapes != 0;
}

char* renderEachByte(const unsigned char* in, unsigned amps, char* out) {
  for (std::size_t k = 0; k < kBlock; ++k)
    out = renderEscape(kEscapes[in[k]], (amps >> k) & 1u, out);
  return out;
}

// The copy after an escape reads a whole block from behind it: a block must follow this one.
char* renderBetweenEscapes(const unsigned char* in, __m128i block, unsigned escapes, unsigned amps,
                           char* out) {
  storeBlock(out, block);
  std::size_t done = 0;
  for (; escapes != 0; escapes &= escapes - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(escapes));
    out += at - done;
    out = renderEscape(kEscapes[in[at]], (amps >> at) & 1u, out);
    done = at + 1;
    storeBlock(out, loadBlock(in + done));
  }
  return out + (kBlock - done);
}

// Renders n bytes; `after` is the follower of the last one. Writes at most
// kMaxPerByte * n + kStoreOvershoot bytes at out and returns the end of the text.
char* renderBytes(const unsigned char* in, std::size_t n, Follower after, char* out) {
  std::size_t i = 0;
  // Another block must stand behind each one: its first byte is the look-ahead for the last,
  // and the copies after escapes read up to its end.
  for (; n - i >= 2 * kBlock; i += kBlock) {
    const __m128i block = loadBlock(in + i);
    const unsigned escapes = escapeMask(block);
    if (escapes == 0) {
      storeBlock(out, block);
      out += kBlock;
      continue;
    }
    const unsigned amps = ampMask(block, loadBlock(in + i + 1));
    out = isDense(escapes) ? renderEachByte(in + i, amps, out)
                           : renderBetweenEscapes(in + i, block, escapes, amps, out);
  }
  for (; i + 1 < n; ++i) out = renderByte(in[i], kFollowers[in[i + 1]], out);
  if (i < n) out = renderByte(in[i], after, out);
  return out;
}

std::size_t asciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  for (; n - k >= kBlock; k += kBlock) {
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(loadBlock(p + k)));
    if (high != 0) return k + static_cast<std::size_t>(std::countr_zero(high));
  }
  while (k < n && p[k] < 0x80) ++k;
  return k;
}

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code;
  std::size_t length;
};

// Decodes the sequence at p (whose first byte is not ASCII) from at most `available` bytes.
// A bad sequence yields one U+FFFD for its longest start that could still have become valid
// (the bytes up to the first that cannot continue it, or one byte when no sequence starts
// there): overlong forms, surrogates and codes above U+10FFFF all fail on their second byte.
Decoded decodeSequence(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  std::size_t continuations = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {kReplacement, 1};
  }
  for (std::size_t k = 1; k <= continuations; ++k) {
    if (k >= available || p[k] < low || p[k] > high) return {kReplacement, k};
    code = (code << 6) | (p[k] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code, continuations + 1};
}

}  // namespace

void showLitBytes(std::string_view bytes, int next, Sink& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t piece = std::min(n - i, kPiece);
    const Follower after = i + piece < n ? kFollowers[in[i + piece]] : followerOfNext(next);
    char* text = out.reserve(kMaxPerByte * piece + kStoreOvershoot);
    out.commit(renderBytes(in + i, piece, after, text));
    i += piece;
  }
}

void showLitUtf8(std::string_view utf8, int next, Sink& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  const auto followerAt = [&](std::size_t j) {
    return j < n ? kFollowers[in[j]] : followerOfNext(next);
  };
  for (std::size_t i = 0; i < n;) {
    const std::size_t stop = i + std::min(n - i, kPiece);
    // A sequence that starts before stop may end up to three bytes behind it: its text is at
    // most two characters longer than its first byte's share.
    char* text = out.reserve(kMaxPerUtf8Byte * (stop - i) + kStoreOvershoot + 2);
    while (i < stop) {
      if (const std::size_t ascii = asciiPrefix(in + i, stop - i); ascii > 0) {
        text = renderBytes(in + i, ascii, followerAt(i + ascii), text);
        i += ascii;
      } else {
        const Decoded decoded = decodeSequence(in + i, n - i);
        i += decoded.length;
        text = renderCode(decoded.code, followerAt(i), text);
      }
    }
    out.commit(text);
  }
}

void showLitCodes(std::u32string_view codes, int next, Sink& out) {
  const std::size_t n = codes.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t stop = i + std::min(n - i, kPiece);
    char* text = out.reserve(kMaxPerCode * (stop - i));
    for (; i < stop; ++i) {
      const Follower after = i + 1 < n ? followerOf(codes[i + 1]) : followerOfNext(next);
      text = renderCode(codes[i], after, text);
    }
    out.commit(text);
  }
}

void showByteLiteral(std::string_view bytes, Sink& out) {
  out.put('"');
  showLitBytes(bytes, '"', out);
  out.put('"');
}

void showTextLiteral(std::string_view utf8, Sink& out) {
  out.put('"');
  showLitUtf8(utf8, '"', out);
  out.put('"');
}

std::string showLitString(std::u32string_view codes, std::string_view following) {
  return renderToString([&](Sink& out) { showLitCodes(codes, firstCodeOf(following), out); },
                        following);
}

std::string showLitChar(char32_t code, std::string_view following) {
  // Only a string literal escapes the double quote; on its own it stands for itself.
  if (code == U'"') return renderToString([](Sink& out) { out.put('"'); }, following);
  return showLitString({&code, 1}, following);
}

}  // namespace text
