// Inflating gzip bodies as they arrive in pieces. Any bytes: the verdict and the output do not
// depend on where the pieces break. Bytes gzipped here (one member or two): the inflated body
// is exactly those bytes, and the same stream cut short never counts as complete.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.hpp"
#include "http/Bytes.hpp"
#include "http/Gzip.hpp"
#include "testing/Gzip.hpp"

namespace {

using fuzzsupport::require;
using http::detail::GzipInflater;
using testsupport::gzipped;

struct Inflated {
  bool ok = true;
  bool complete = false;
  http::Bytes body;
};

// Feeds `gzip` in pieces of `piece` bytes (all at once when it is 0), stopping at a rejection.
Inflated inflateInPieces(std::string_view gzip, std::size_t piece) {
  GzipInflater inflater;
  Inflated result;
  if (piece == 0) piece = gzip.size();
  for (std::size_t at = 0; at < gzip.size() && result.ok; at += piece) {
    result.ok = inflater.feed(gzip.substr(at, piece), result.body);
  }
  result.complete = inflater.complete();
  return result;
}

void checkAnyBytes(std::string_view bytes, std::size_t piece) {
  const Inflated whole = inflateInPieces(bytes, 0);
  const Inflated pieces = inflateInPieces(bytes, piece);
  require(whole.ok == pieces.ok, "the verdict does not depend on the pieces");
  if (whole.ok) {
    require(whole.body == pieces.body, "the body does not depend on the pieces");
    require(whole.complete == pieces.complete, "completeness does not depend on the pieces");
  }
}

void checkGzippedBytes(std::string_view bytes, int level, bool twoMembers, std::size_t piece) {
  std::string gzip = gzipped(bytes, level);
  std::string expected(bytes);
  if (twoMembers) {
    gzip += gzip;
    expected += bytes;
  }
  const Inflated inflated = inflateInPieces(gzip, piece);
  require(inflated.ok && inflated.complete, "a gzip stream inflates completely");
  require(inflated.body == expected, "the inflated body is the data gzipped");

  const Inflated cut = inflateInPieces(std::string_view(gzip).substr(0, gzip.size() - 1), piece);
  require(!(cut.ok && cut.complete), "a stream cut short is never complete");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const int level = in.ConsumeIntegralInRange<int>(0, 9);
  const bool twoMembers = in.ConsumeBool();
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  checkAnyBytes(bytes, piece);
  checkGzippedBytes(bytes, level, twoMembers, piece);
  return 0;
}
