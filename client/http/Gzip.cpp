#include "http/Gzip.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

namespace http::detail {

namespace {
constexpr int kGzipOnlyWindowBits = 16 + MAX_WBITS;
// The least room that one call of inflate is given.
constexpr std::size_t kMinRoom = 64 * 1024;
}  // namespace

GzipInflater::GzipInflater() {
  int rc = inflateInit2(&stream_, kGzipOnlyWindowBits);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc == Z_OK) active_.reset(&stream_);
}

bool GzipInflater::feed(std::string_view in, Bytes& out) {
  if (!active_) return false;
  if (in.empty()) return true;
  started_ = true;
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream_.avail_in = static_cast<uInt>(in.size());
  // Runs until the input is used up and no output is left pending in zlib.
  do {
    if (ended_ && stream_.avail_in > 0) {
      if (inflateReset(&stream_) != Z_OK) return false;
      ended_ = false;
    }
    const std::span<char> room = out.room(kMinRoom);
    const auto offered =
        static_cast<uInt>(std::min<std::size_t>(room.size(), std::numeric_limits<uInt>::max()));
    stream_.next_out = reinterpret_cast<Bytef*>(room.data());
    stream_.avail_out = offered;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && stream_.avail_in == 0) break;  // nothing pending after all
    if (rc != Z_OK && rc != Z_STREAM_END) return false;
    out.commit(offered - stream_.avail_out);
    ended_ = rc == Z_STREAM_END;
  } while (stream_.avail_in > 0 || (stream_.avail_out == 0 && !ended_));
  return true;
}

}  // namespace http::detail
