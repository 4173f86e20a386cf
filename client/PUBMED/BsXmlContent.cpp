#include "PUBMED/BsXmlContent.hpp"

#include <utility>

namespace PUBMED::Client {

// The list owns the one text/xml of the run; everything else refers to it.
const std::vector<media::MediaType>& bsXmlAcceptList() {
  static const std::vector<media::MediaType> list{media::mediaType("text", "xml")};
  return list;
}

const media::MediaType& bsXmlMediaType() {
  return bsXmlAcceptList().front();
}

// A container of its own would need a copy of the media type, so the sequence is the list.
const std::vector<media::MediaType>& bsXmlAcceptSequence() {
  return bsXmlAcceptList();
}

}  // namespace PUBMED::Client

using PUBMED::Client::BsXml;

const media::MediaType& webapi::Accept<BsXml>::contentType() {
  return PUBMED::Client::bsXmlMediaType();
}

const std::vector<media::MediaType>& webapi::Accept<BsXml>::contentTypes() {
  return PUBMED::Client::bsXmlAcceptList();
}

webapi::Unrendered<BsXml> webapi::MimeUnrender<BsXml, BsXml>::mimeUnrender(http::Bytes&& body) {
  return Unrendered<BsXml>(std::in_place_index<1>, std::move(body));
}

webapi::Unrendered<BsXml> webapi::MimeUnrender<BsXml, BsXml>::mimeUnrenderWithType(
    const media::MediaType&, http::Bytes&& body) {
  return mimeUnrender(std::move(body));
}
