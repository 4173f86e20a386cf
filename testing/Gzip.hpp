#pragma once
// Gzip-encoding for answers that tests and fuzz targets script.
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

// `data` as one gzip member.
inline std::string gzipped(std::string_view data, int level = Z_BEST_COMPRESSION) {
  struct DeflateEnd {
    void operator()(z_stream* s) const { deflateEnd(s); }
  };
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  const std::unique_ptr<z_stream, DeflateEnd> active(&stream);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The output has room for deflateBound bytes, so one call finishes the member.
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  return out;
}

}  // namespace testsupport
