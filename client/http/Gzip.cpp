#include "http/Gzip.hpp"

#include <array>
#include <new>

namespace http::detail {

namespace {
constexpr int kGzipOnlyWindowBits = 16 + MAX_WBITS;
}

GzipInflater::GzipInflater() {
  int rc = inflateInit2(&stream_, kGzipOnlyWindowBits);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc == Z_OK) active_.reset(&stream_);
}

bool GzipInflater::feed(std::string_view in, std::string& out) {
  if (!active_) return false;
  if (in.empty()) return true;
  started_ = true;
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream_.avail_in = static_cast<uInt>(in.size());
  std::array<char, 16 * 1024> buffer;
  // Runs until the input is used up and no output is left pending in zlib.
  do {
    if (ended_ && stream_.avail_in > 0) {
      if (inflateReset(&stream_) != Z_OK) return false;
      ended_ = false;
    }
    stream_.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream_.avail_out = static_cast<uInt>(buffer.size());
    int rc = inflate(&stream_, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && stream_.avail_in == 0) break;  // nothing pending after all
    if (rc != Z_OK && rc != Z_STREAM_END) return false;
    out.append(buffer.data(), buffer.size() - stream_.avail_out);
    ended_ = rc == Z_STREAM_END;
  } while (stream_.avail_in > 0 || (stream_.avail_out == 0 && !ended_));
  return true;
}

}  // namespace http::detail
