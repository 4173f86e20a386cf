#pragma once
// Streaming inflation of a gzip-encoded body, one piece at a time as it arrives.
#include <zlib.h>

#include <memory>
#include <string_view>

#include "http/Bytes.hpp"

namespace http::detail {

class GzipInflater {
 public:
  GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Inflates `in` straight into the room behind the end of `out`; false when the data is not
  // valid gzip. Several gzip members one after another are inflated one after another.
  bool feed(std::string_view in, Bytes& out);
  // Whether the input ended at the end of a member (or was empty).
  bool complete() const { return !started_ || ended_; }

 private:
  struct InflateEnd {
    void operator()(z_stream* s) const { inflateEnd(s); }
  };
  z_stream stream_{};
  std::unique_ptr<z_stream, InflateEnd> active_;  // points at stream_ once inflateInit2 succeeded
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace http::detail
