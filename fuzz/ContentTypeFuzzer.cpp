// Content-Type values: parsing never fails hard, what parses has a header form that parses back
// to the same media type, and matching against text/xml is exactly a case-blind comparison of
// the two names. A second pass builds a value from known parts, with blanks and tabs where the
// grammar allows them, and expects exactly those parts back.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.hpp"
#include "media/MediaType.hpp"

namespace {

using fuzzsupport::asciiCaseEqual;
using fuzzsupport::asciiLower;
using fuzzsupport::require;

std::string_view withoutBlanksAround(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void checkArbitraryValue(std::string_view value) {
  const std::optional<media::MediaType> parsed = media::parseAccept(value);
  const std::string_view trimmed = withoutBlanksAround(value);
  if (trimmed.empty() || trimmed.back() == ';' || value.find('/') == std::string_view::npos) {
    require(!parsed, "an empty value, one without \"/\" or one ending in \";\" is rejected");
  }
  if (!parsed) return;

  const std::string header = media::renderHeader(*parsed);
  const std::optional<media::MediaType> again = media::parseAccept(header);
  require(again.has_value(), "the header form of a parsed type parses");
  require(*again == *parsed, "the header form parses back to an equal media type");
  require(media::renderHeader(*again) == header, "the header form keeps the letters as written");

  const bool isTextXml = asciiCaseEqual(parsed->mainType.original(), "text") &&
                         asciiCaseEqual(parsed->subType.original(), "xml");
  require(media::matches(*parsed, media::mediaType("text", "xml")) == isTextXml,
          "a type matches text/xml exactly when its names are text and xml in any case");
  require(media::matches(*parsed, *parsed), "a type matches itself");
}

// Blanks and tabs, as many as the input says: the padding that the grammar drops.
void appendPadding(FuzzedDataProvider& in, std::string& out) {
  for (unsigned n = in.ConsumeIntegralInRange<unsigned>(0, 3); n > 0; --n) {
    out += in.ConsumeBool() ? ' ' : '\t';
  }
}

// Appends `part` with padding before and after it.
void appendPadded(FuzzedDataProvider& in, std::string& out, std::string_view part) {
  appendPadding(in, out);
  out += part;
  appendPadding(in, out);
}

// A part of a value: bytes of the input without `excluded` and without blanks at either end.
std::string part(FuzzedDataProvider& in, std::string_view excluded) {
  std::string s = in.ConsumeRandomLengthString(16);
  std::erase_if(s, [&](char c) { return excluded.find(c) != std::string_view::npos; });
  return std::string(withoutBlanksAround(s));
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

void checkBuiltValue(FuzzedDataProvider& in) {
  const std::string mainType = part(in, "/;");
  const std::string subType = part(in, ";");
  if (mainType.empty() || subType.empty()) return;
  std::string value;
  appendPadded(in, value, mainType + "/" + subType);
  std::map<std::string, std::string> lastValueByName;  // by the case-folded name
  for (unsigned n = in.ConsumeIntegralInRange<unsigned>(0, 4); n > 0; --n) {
    const std::string name = part(in, ";=");
    const std::string parameterValue = part(in, ";");
    if (name.empty()) continue;
    value += ';';
    appendPadded(in, value, name);
    value += '=';
    appendPadded(in, value, parameterValue);
    lastValueByName[folded(name)] = parameterValue;
  }

  const std::optional<media::MediaType> parsed = media::parseAccept(value);
  require(parsed.has_value(), "a value made by the grammar parses");
  require(parsed->mainType.original() == mainType, "the main type is the one written");
  require(parsed->subType.original() == subType, "the subtype is the one written");
  require(parsed->parameters.size() == lastValueByName.size(), "one parameter per name");
  for (const auto& [name, parameterValue] : lastValueByName) {
    const auto found = parsed->parameters.find(media::CIString(name));
    require(found != parsed->parameters.end(), "every parameter written is there");
    require(found->second.original() == parameterValue, "a parameter keeps its last value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkArbitraryValue(fuzzsupport::bytesOf(data, size));
  FuzzedDataProvider in(data, size);
  checkBuiltValue(in);
  return 0;
}
