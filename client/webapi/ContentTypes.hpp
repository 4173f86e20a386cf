#pragma once
// The two interfaces through which a content-type tag takes part in a request: which media types
// it stands for, and how the bytes of a response body become a value. A tag specialises them;
// no operation needs a value of the tag.
#include <string>
#include <variant>
#include <vector>

#include "media/MediaType.hpp"

namespace webapi {

// Specialisations provide
//   static const media::MediaType& contentType();
//   static const std::vector<media::MediaType>& contentTypes();  // non-empty, contentType() first
// contentTypes() is one constant that lives until the program ends, and contentType() is its
// first element itself: requests carry the list without copying it.
template <class ContentType>
struct Accept;

// An error message, or the decoded value.
template <class T>
using Unrendered = std::variant<std::string, T>;

// Specialisations provide
//   static Unrendered<T> mimeUnrender(http::Bytes&& body);
//   static Unrendered<T> mimeUnrenderWithType(const media::MediaType& type, http::Bytes&& body);
// A decoder moves the body out only when it succeeds, so that a failure can still report it.
template <class ContentType, class T>
struct MimeUnrender;

}  // namespace webapi
