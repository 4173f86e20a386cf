// The literal of a Unicode text: UTF-8 decoded by a reference decoder written from the table of
// well-formed sequences (every maximal start of a sequence that cannot be completed is one
// U+FFFD), then rendered by the reference renderer, must be what the fast renderer writes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>
#include <string_view>

#include "client/text/tests/ReferenceRender.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "text/Show.hpp"

namespace {

using fuzzsupport::require;

// The well-formed sequences by lead byte: how many bytes follow it, and the range of the first
// that follows (the others are 0x80..0xBF). A lead that is not here starts no sequence.
struct Form {
  unsigned char leadLow, leadHigh;
  int following;
  unsigned char secondLow, secondHigh;
};
constexpr std::array<Form, 8> kForms = {{
    {0xC2, 0xDF, 1, 0x80, 0xBF},
    {0xE0, 0xE0, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF},
    {0xF4, 0xF4, 3, 0x80, 0x8F},
}};

std::u32string referenceDecode(std::string_view utf8) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string codes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      codes += lead;
      ++i;
      continue;
    }
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (lead >= f.leadLow && lead <= f.leadHigh) form = &f;
    }
    if (form == nullptr) {
      codes += kReplacement;
      ++i;
      continue;
    }
    // Bits of the lead: 5, 4 or 3 for sequences of 2, 3 or 4 bytes.
    char32_t code = lead & (0x3Fu >> form->following);
    std::size_t taken = 1;
    for (; taken <= static_cast<std::size_t>(form->following); ++taken) {
      if (i + taken >= utf8.size()) break;
      const auto b = static_cast<unsigned char>(utf8[i + taken]);
      const unsigned char low = taken == 1 ? form->secondLow : 0x80;
      const unsigned char high = taken == 1 ? form->secondHigh : 0xBF;
      if (b < low || b > high) break;
      code = (code << 6) | (b & 0x3Fu);
    }
    codes += taken > static_cast<std::size_t>(form->following) ? code : kReplacement;
    i += taken;
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int next = in.ConsumeIntegral<int>();
  const std::size_t beforeEdge = in.ConsumeIntegralInRange<std::size_t>(0, 15);
  const std::string utf8 = in.ConsumeRemainingBytesAsString();

  const std::u32string codes = referenceDecode(utf8);
  const std::string expected = texttest::referenceLiteral(codes, next);
  require(texttest::renderUtf8(utf8, next) == expected,
          "the UTF-8 renderer equals the reference decoder and renderer");
  const std::string run(fuzzsupport::kRendererPiece - beforeEdge, 'x');
  require(texttest::renderUtf8(run + utf8, next) == run + expected,
          "the UTF-8 renderer equals the reference across a piece edge");
  require(texttest::renderCodes(codes, next) == expected,
          "the code renderer equals the reference renderer");
  require(fuzzsupport::isPrintableAscii(expected), "the literal is printable ASCII");
  return 0;
}
