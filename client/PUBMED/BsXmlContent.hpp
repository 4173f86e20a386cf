#pragma once
// BsXml as the tag of the media type text/xml: what it accepts and how a body becomes a BsXml.
#include <string>
#include <vector>

#include "PUBMED/BsXml.hpp"
#include "media/MediaType.hpp"
#include "webapi/ContentTypes.hpp"

namespace PUBMED::Client {

// text/xml without parameters: the one element of bsXmlAcceptList() itself.
const media::MediaType& bsXmlMediaType();
// The media types BsXml stands for: text/xml alone. Made once.
const std::vector<media::MediaType>& bsXmlAcceptList();
// The accept sequence that every request of BsXml carries: bsXmlAcceptList() itself.
const std::vector<media::MediaType>& bsXmlAcceptSequence();

}  // namespace PUBMED::Client

template <>
struct webapi::Accept<PUBMED::Client::BsXml> {
  static const media::MediaType& contentType();
  static const std::vector<media::MediaType>& contentTypes();
};

// Decoding takes the body over unchanged and never fails.
template <>
struct webapi::MimeUnrender<PUBMED::Client::BsXml, PUBMED::Client::BsXml> {
  static webapi::Unrendered<PUBMED::Client::BsXml> mimeUnrender(http::Bytes&& body);
  static webapi::Unrendered<PUBMED::Client::BsXml> mimeUnrenderWithType(
      const media::MediaType& type, http::Bytes&& body);
};
