// Inflating gzip bodies as they arrive in pieces. Any bytes: the verdict and the output do not
// depend on where the pieces break. Bytes gzipped here (one member or two): the inflated body
// is exactly those bytes, and the same stream cut short never counts as complete.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.hpp"
#include "http/Bytes.hpp"
#include "http/Gzip.hpp"

namespace {

using fuzzsupport::require;
using http::detail::GzipInflater;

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

struct DeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

std::string gzipped(std::string_view data, int level) {
  z_stream stream{};
  require(deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "zlib sets up a gzip stream");
  const std::unique_ptr<z_stream, DeflateEnd> active(&stream);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  require(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib gzips the data in one go");
  out.resize(stream.total_out);
  return out;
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
