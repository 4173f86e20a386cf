#pragma once
// A content-type tag for the tests of the generic layer: text/plain decoded to a std::string,
// refusing a body that begins with "!" so that the decode-failure path can be exercised.
#include <string>
#include <utility>
#include <vector>

#include "http/Bytes.hpp"
#include "media/MediaType.hpp"
#include "webapi/ContentTypes.hpp"

namespace webapi::fixtures {
struct PlainText {};
}  // namespace webapi::fixtures

template <>
struct webapi::Accept<webapi::fixtures::PlainText> {
  static const media::MediaType& contentType() { return contentTypes().front(); }
  static const std::vector<media::MediaType>& contentTypes() {
    static const std::vector<media::MediaType> types{media::mediaType("text", "plain"),
                                                     media::mediaType("text", "*")};
    return types;
  }
};

template <>
struct webapi::MimeUnrender<webapi::fixtures::PlainText, std::string> {
  static Unrendered<std::string> mimeUnrender(http::Bytes&& body) {
    if (body.view().starts_with('!')) {
      return Unrendered<std::string>(std::in_place_index<0>, "refused");
    }
    return Unrendered<std::string>(std::in_place_index<1>, body.view());
  }
  static Unrendered<std::string> mimeUnrenderWithType(const media::MediaType&, http::Bytes&& body) {
    return mimeUnrender(std::move(body));
  }
};
