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
template <class ContentType>
struct Accept;

// An error message, or the decoded value.
template <class T>
using Unrendered = std::variant<std::string, T>;

// Specialisations provide
//   static Unrendered<T> mimeUnrender(std::string&& body);
//   static Unrendered<T> mimeUnrenderWithType(const media::MediaType& type, std::string&& body);
// A decoder moves the body out only when it succeeds, so that a failure can still report it.
template <class ContentType, class T>
struct MimeUnrender;

// The accepted media types of a tag, as the request's accept sequence: made once from
// contentTypes() and then shared by every request that accepts the tag.
template <class ContentType>
const std::vector<media::MediaType>& acceptSequence() {
  static const std::vector<media::MediaType> sequence(Accept<ContentType>::contentTypes().begin(),
                                                      Accept<ContentType>::contentTypes().end());
  return sequence;
}

}  // namespace webapi
