#pragma once
// The raw body of an answer of the service, never parsed, and its text form.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/Bytes.hpp"
#include "text/Sink.hpp"

namespace PUBMED::Client {

class BsXml {
 public:
  BsXml() = default;
  // A copy of the bytes.
  explicit BsXml(const std::string& bytes) : bytes_(bytes) {}
  // Takes the bytes over; moving them in copies nothing.
  explicit BsXml(http::Bytes bytes) : bytes_(std::move(bytes)) {}
  std::string_view bytes() const { return bytes_.view(); }
  bool operator==(const BsXml&) const = default;

 private:
  http::Bytes bytes_;
};

// "BsXml " and the body as an escaped string literal; in parentheses at precedence 11 or more.
void showsPrec(int precedence, const BsXml& value, text::Sink& out);
std::string showsPrec(int precedence, const BsXml& value, std::string_view following);
std::string show(const BsXml& value);
void showList(const std::vector<BsXml>& values, text::Sink& out);
std::string showList(const std::vector<BsXml>& values, std::string_view following);

}  // namespace PUBMED::Client
