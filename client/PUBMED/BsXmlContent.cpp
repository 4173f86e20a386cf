#include "PUBMED/BsXmlContent.hpp"

#include <utility>

namespace PUBMED::Client {

const media::MediaType& bsXmlMediaType() {
  static const media::MediaType type = media::mediaType("text", "xml");
  return type;
}

const std::vector<media::MediaType>& bsXmlAcceptList() {
  static const std::vector<media::MediaType> list{bsXmlMediaType()};
  return list;
}

const std::vector<media::MediaType>& bsXmlAcceptSequence() {
  return webapi::acceptSequence<BsXml>();
}

}  // namespace PUBMED::Client

using PUBMED::Client::BsXml;

const media::MediaType& webapi::Accept<BsXml>::contentType() {
  return PUBMED::Client::bsXmlMediaType();
}

const std::vector<media::MediaType>& webapi::Accept<BsXml>::contentTypes() {
  return PUBMED::Client::bsXmlAcceptList();
}

webapi::Unrendered<BsXml> webapi::MimeUnrender<BsXml, BsXml>::mimeUnrender(std::string&& body) {
  return Unrendered<BsXml>(std::in_place_index<1>, std::move(body));
}

webapi::Unrendered<BsXml> webapi::MimeUnrender<BsXml, BsXml>::mimeUnrenderWithType(
    const media::MediaType&, std::string&& body) {
  return mimeUnrender(std::move(body));
}
