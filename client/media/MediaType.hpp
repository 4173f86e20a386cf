#pragma once
// Media types as they appear in Content-Type and Accept headers.
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// A case-insensitive name: keeps the letters it was made from and compares by its
// ASCII-lower-cased form.
class CIString {
 public:
  explicit CIString(std::string original);
  const std::string& original() const { return original_; }
  const std::string& foldedCase() const { return folded_; }
  bool operator==(const CIString& o) const { return folded_ == o.folded_; }
  std::strong_ordering operator<=>(const CIString& o) const { return folded_ <=> o.folded_; }

 private:
  std::string original_;
  std::string folded_;
};

// Whether two names are equal without regard to ASCII letter case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct MediaType {
  CIString mainType;
  CIString subType;
  std::map<CIString, CIString> parameters;
  bool operator==(const MediaType&) const = default;
};

// main/sub without parameters.
MediaType mediaType(std::string_view mainType, std::string_view subType);

// Header form: "main/sub", then ";name=value" for each parameter in order.
std::string renderHeader(const MediaType& m);
// Several media types in header form, separated by ",".
std::string renderHeader(const std::vector<MediaType>& ms);

// Parses one Content-Type value; nullopt when it is not a media type.
std::optional<MediaType> parseAccept(std::string_view value);

// Whether `m` (say, a response's type) is acceptable where `accepted` is asked for: main and
// sub types equal (case-folded), a "*" in `accepted` matching anything, and every parameter of
// `accepted` present in `m` with the same value.
bool matches(const MediaType& m, const MediaType& accepted);

}  // namespace media
