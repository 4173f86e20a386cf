/*
 * Writes an error value as its constructor's name and fields, with show going through showsPrec,
 * which visits the variant using one overload per alternative.
 */
#include "webapi/ServantError.hpp"

#include "text/Show.hpp"

namespace webapi {
namespace {

// One above kAppPrec, so the nested response gets its parentheses.
constexpr int kArgPrec = text::kAppPrec + 1;

struct ShowFields {
  text::Sink& out;

  void operator()(const FailureResponse& e) const {
    out.append("FailureResponse ");
    showsPrec(kArgPrec, e.response, out);
  }
  void operator()(const DecodeFailure& e) const {
    out.append("DecodeFailure ");
    text::showTextLiteral(e.message, out);
    out.put(' ');
    showsPrec(kArgPrec, e.response, out);
  }
  void operator()(const UnsupportedContentType& e) const {
    out.append("UnsupportedContentType ");
    // Goes out as renderHeader gives it, not as a quoted literal like the messages.
    out.append(media::renderHeader(e.mediaType));
    out.put(' ');
    showsPrec(kArgPrec, e.response, out);
  }
  void operator()(const InvalidContentTypeHeader& e) const {
    out.append("InvalidContentTypeHeader ");
    showsPrec(kArgPrec, e.response, out);
  }
  void operator()(const ConnectionError& e) const {
    out.append("ConnectionError ");
    text::showTextLiteral(e.message, out);
  }
};

}  // namespace

void showsPrec(int precedence, const ServantError& error, text::Sink& out) {
  text::showParen(precedence > text::kAppPrec, out, [&] { std::visit(ShowFields{out}, error); });
}

std::string show(const ServantError& error) {
  // Precedence 0 leaves the outermost value without parentheses.
  return text::renderToString([&](text::Sink& out) { showsPrec(0, error, out); }, "");
}

}  // namespace webapi
