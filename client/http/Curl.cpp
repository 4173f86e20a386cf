/*
 * Starts libcurl once per process, creates the handles the client uses, and turns libcurl's
 * failures into exceptions. Results are held in owning pointers, so an exception thrown halfway
 * frees what was already made.
 */
#include "http/Curl.hpp"

#include <new>
#include <string>

#include "http/Manager.hpp"

namespace http::detail {

namespace {

// Holds libcurl's process-wide state from the first manager to the end of the program.
class CurlGlobal {
 public:
  CurlGlobal() : code_(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
  ~CurlGlobal() {
    if (code_ == CURLE_OK) curl_global_cleanup();
  }
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
  CURLcode code() const { return code_; }

 private:
  CURLcode code_;
};

}  // namespace

void ensureCurlInitialised() {
  // The static is built on the first call, once even when threads race. A failed result is kept,
  // so later calls throw again without a retry.
  static const CurlGlobal global;
  if (global.code() != CURLE_OK) {
    throw HttpException(std::string("libcurl initialisation failed: ") +
                        curl_easy_strerror(global.code()));
  }
}

EasyPtr newEasy() {
  EasyPtr easy(curl_easy_init());
  if (!easy) throw HttpException("libcurl could not make an easy handle");
  return easy;
}

void throwRefusedOption(CURLcode rc) {
  throw HttpException(std::string("libcurl refused an option: ") + curl_easy_strerror(rc));
}

UrlPtr parseUrl(const std::string& text) {
  UrlPtr url(curl_url());
  if (!url) throw std::bad_alloc();
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) url.reset();
  return url;
}

void appendLine(SlistPtr& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) throw std::bad_alloc();
  // Appending to a non-empty list returns the same head, so a reset without this release would
  // free the list it had just stored.
  static_cast<void>(list.release());
  list.reset(grown);
}

}  // namespace http::detail
