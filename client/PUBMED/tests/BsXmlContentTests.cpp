/*
 * Checks that BsXml stands for text/xml through shared objects, compared by address and not only
 * by value, and that decoding hands a body on byte for byte. The last test follows one buffer from
 * an http::Response through fromHttpResponse and decodeResponse into the BsXml.
 */
#include "PUBMED/BsXmlContent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "http/Manager.hpp"
#include "webapi/Runner.hpp"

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
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(&list.front(), &type);

  // The sequence is the list itself: no container holds a copy of the media type.
  EXPECT_EQ(&bsXmlAcceptSequence(), &list);
  EXPECT_EQ(media::renderHeader(bsXmlAcceptSequence()), "text/xml");
}

// A failed decode is recorded here and yields an empty BsXml, so std::get is not reached with the
// wrong alternative and the caller's comparison still runs.
BsXml decoded(webapi::Unrendered<BsXml> result) {
  EXPECT_EQ(result.index(), 1u) << "decoding failed";
  return result.index() == 1 ? std::get<1>(std::move(result)) : BsXml();
}

TEST(BsXmlUnrender, TakesAnyBytesOverUnchanged) {
  // The third body needs its explicit length 5, because its first byte is NUL and would end a
  // plain C string at once.
  for (const std::string& body :
       {std::string(), std::string("<a/>"), std::string("\x00\x80\xff\xc3(", 5)}) {
    EXPECT_EQ(decoded(UnrenderBsXml::mimeUnrender(http::Bytes(body))).bytes(), body);
    // The declared type has no influence: even application/json gives the same bytes.
    for (const char* type : {"application/json", "text/xml; charset=utf-8"}) {
      EXPECT_EQ(decoded(UnrenderBsXml::mimeUnrenderWithType(*media::parseAccept(type),
                                                            http::Bytes(body))),
                decoded(UnrenderBsXml::mimeUnrender(http::Bytes(body))));
    }
  }
}

TEST(BsXmlUnrender, TakesTheBodyOverFromTheHttpResponseWithoutCopyingIt) {
  // 64 KiB is too long for a small-string buffer inside the object, whose address would change
  // with a move.
  const std::string body(1 << 16, 'x');
  http::Response received{{200, "OK"}, {{"Content-Type", "text/xml"}}, {1, 1}, http::Bytes(body)};
  const char* const storage = received.body.data();
  const std::variant<webapi::ServantError, BsXml> outcome =
      webapi::decodeResponse<BsXml, BsXml>(webapi::fromHttpResponse(std::move(received)));
  ASSERT_EQ(outcome.index(), 1u);
  EXPECT_EQ(std::get<1>(outcome).bytes().data(), storage);
  EXPECT_EQ(std::get<1>(outcome).bytes(), body);
}

}  // namespace
}  // namespace PUBMED::Client
