/*
 * Renders BsXml values as text, into a sink or as a string. The string forms run the sink forms
 * inside text::renderToString, so both share one rendering, and the list forms render each element
 * through showsPrec.
 */
#include "PUBMED/BsXml.hpp"

#include "text/Show.hpp"

namespace PUBMED::Client {

void showsPrec(int precedence, const BsXml& value, text::Sink& out) {
  // A value at precedence 11 comes out as (BsXml "a"), at 10 as BsXml "a".
  text::showParen(precedence > text::kAppPrec, out, [&] {
    out.append("BsXml ");
    text::showByteLiteral(value.bytes(), out);
  });
}

std::string showsPrec(int precedence, const BsXml& value, std::string_view following) {
  return text::renderToString([&](text::Sink& out) { showsPrec(precedence, value, out); },
                              following);
}

std::string show(const BsXml& value) {
  return showsPrec(0, value, "");
}

void showList(const std::vector<BsXml>& values, text::Sink& out) {
  out.put('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.put(',');
    showsPrec(0, values[i], out);
  }
  out.put(']');
}

std::string showList(const std::vector<BsXml>& values, std::string_view following) {
  return text::renderToString([&](text::Sink& out) { showList(values, out); }, following);
}

}  // namespace PUBMED::Client
