// The byte literal: the fast renderer writes exactly what the one-byte-at-a-time reference
// writes, for any bytes and any following character, in printable ASCII only; and BsXml's text
// form is that literal behind "BsXml ". The input is rendered on its own and across a piece edge.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "PUBMED/BsXml.hpp"
#include "client/text/tests/ReferenceRender.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "text/Show.hpp"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int next = in.ConsumeIntegral<int>();
  const std::size_t beforeEdge = in.ConsumeIntegralInRange<std::size_t>(0, 15);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const std::string expected = texttest::referenceBytes(bytes, next);
  require(texttest::renderBytes(bytes, next) == expected, "the renderer equals the reference");
  const std::string run(fuzzsupport::kRendererPiece - beforeEdge, 'x');
  require(texttest::renderBytes(run + bytes, next) == run + expected,
          "the renderer equals the reference across a piece edge");
  require(text::renderToString([&](text::Sink& out) { text::showLitBytes(bytes, next, out); },
                               "") == expected,
          "the renderer writes the same into a string");
  require(fuzzsupport::isPrintableAscii(expected), "the literal is printable ASCII");

  const std::string shown = PUBMED::Client::show(PUBMED::Client::BsXml(bytes));
  require(shown == "BsXml \"" + texttest::referenceBytes(bytes, '"') + "\"",
          "the text form is \"BsXml \" and the quoted literal");
  require(fuzzsupport::isPrintableAscii(shown), "the text form is printable ASCII");
  return 0;
}
