#include "PUBMED/BsXmlContent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace PUBMED::Client {
namespace {

using AcceptBsXml = webapi::Accept<BsXml>;
using UnrenderBsXml = webapi::MimeUnrender<BsXml, BsXml>;

TEST(BsXmlAccept, StandsForTextXmlAloneThroughSharedConstants) {
  const media::MediaType& type = AcceptBsXml::contentType();
  EXPECT_EQ(type.mainType.original(), "text");
  EXPECT_EQ(type.subType.original(), "xml");
  EXPECT_TRUE(type.parameters.empty());
  EXPECT_EQ(&type, &bsXmlMediaType());
  EXPECT_EQ(&AcceptBsXml::contentType(), &type);

  const std::vector<media::MediaType>& list = AcceptBsXml::contentTypes();
  EXPECT_EQ(&list, &bsXmlAcceptList());
  EXPECT_EQ(&AcceptBsXml::contentTypes(), &list);
  EXPECT_EQ(list, std::vector<media::MediaType>{type});

  EXPECT_EQ(&bsXmlAcceptSequence(), &bsXmlAcceptSequence());
  EXPECT_EQ(&bsXmlAcceptSequence(), &webapi::acceptSequence<BsXml>());
  EXPECT_EQ(bsXmlAcceptSequence(), list);
  EXPECT_EQ(media::renderHeader(bsXmlAcceptSequence()), "text/xml");
}

BsXml decoded(webapi::Unrendered<BsXml> result) {
  EXPECT_EQ(result.index(), 1u) << "decoding failed";
  return result.index() == 1 ? std::get<1>(std::move(result)) : BsXml();
}

TEST(BsXmlUnrender, TakesAnyBytesOverUnchanged) {
  for (const std::string& body :
       {std::string(), std::string("<a/>"), std::string("\x00\x80\xff\xc3(", 5)}) {
    EXPECT_EQ(decoded(UnrenderBsXml::mimeUnrender(std::string(body))).bytes(), body);
    for (const char* type : {"application/json", "text/xml; charset=utf-8"}) {
      EXPECT_EQ(decoded(UnrenderBsXml::mimeUnrenderWithType(*media::parseAccept(type),
                                                            std::string(body))),
                decoded(UnrenderBsXml::mimeUnrender(std::string(body))));
    }
  }
}

TEST(BsXmlUnrender, MovesTheBodyWithoutCopyingIt) {
  std::string body(1 << 16, 'x');
  const char* const storage = body.data();
  const BsXml value = decoded(UnrenderBsXml::mimeUnrender(std::move(body)));
  EXPECT_EQ(value.bytes().data(), storage);
  EXPECT_EQ(value.bytes().size(), 1u << 16);
}

}  // namespace
}  // namespace PUBMED::Client
