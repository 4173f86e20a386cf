#pragma once
// The literal rendering written the obvious way, one character at a time straight from the
// escape rules, for comparing the real renderer against.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/Show.hpp"
#include "text/Sink.hpp"

namespace texttest {

inline std::string referenceLiteral(std::u32string_view codes, int next) {
  static constexpr std::array<const char*, 32> kAsciiTab = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    const long after = i + 1 < codes.size() ? static_cast<long>(codes[i + 1]) : next;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else if (c == 0x7F) {
      out += "\\DEL";
    } else if (c > 0x7F) {
      out += "\\" + std::to_string(static_cast<unsigned long>(c));
      if (after >= '0' && after <= '9') out += "\\&";
    } else if (c >= 7 && c <= 13) {
      out += '\\';
      out += "abtnvfr"[c - 7];
    } else if (c < kAsciiTab.size()) {
      out += '\\';
      out += kAsciiTab[c];
      if (c == 14 && after == 'H') out += "\\&";
    }
  }
  return out;
}

inline std::string referenceBytes(std::string_view bytes, int next) {
  std::u32string codes;
  for (const char b : bytes) codes += static_cast<char32_t>(static_cast<unsigned char>(b));
  return referenceLiteral(codes, next);
}

// Gives each reservation exactly the room asked for, in an allocation of its own, so that the
// address sanitizer catches a renderer that writes past the room it reserved.
class ExactSink final : public text::Sink {
 public:
  explicit ExactSink(std::string& out) : out_(out) {}
  ~ExactSink() override { flush(); }
  void flush() override {
    if (room_) out_.append(room_.get(), static_cast<std::size_t>(cur_ - room_.get()));
    room_.reset();
    cur_ = end_ = nullptr;
  }

 private:
  void makeRoom(std::size_t n) override {
    flush();
    room_ = std::make_unique<char[]>(n);
    cur_ = room_.get();
    end_ = cur_ + n;
  }
  std::string& out_;
  std::unique_ptr<char[]> room_;
};

template <class Render>
std::string renderExactly(Render&& render) {
  std::string text;
  {
    ExactSink sink(text);
    render(sink);
  }
  return text;
}

// What the real renderer writes.
inline std::string renderBytes(std::string_view bytes, int next) {
  return renderExactly([&](text::Sink& out) { text::showLitBytes(bytes, next, out); });
}

inline std::string renderUtf8(std::string_view utf8, int next) {
  return renderExactly([&](text::Sink& out) { text::showLitUtf8(utf8, next, out); });
}

inline std::string renderCodes(std::u32string_view codes, int next) {
  return renderExactly([&](text::Sink& out) { text::showLitCodes(codes, next, out); });
}

}  // namespace texttest
