#pragma once
// Owning handles for libcurl objects and the one process-wide libcurl initialisation.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace http::detail {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ShareDeleter {
  void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SharePtr = std::unique_ptr<CURLSH, ShareDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// Runs curl_global_init the first time it is called; throws HttpException when it fails.
void ensureCurlInitialised();

// A new easy handle; throws HttpException when libcurl cannot make one.
EasyPtr newEasy();

[[noreturn]] void throwRefusedOption(CURLcode rc);

// curl_easy_setopt that throws HttpException when libcurl refuses the option.
template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
  CURLcode rc = curl_easy_setopt(easy, option, value);
  if (rc != CURLE_OK) throwRefusedOption(rc);
}

// `text` parsed by libcurl's URL parser; empty when it is not a URL.
UrlPtr parseUrl(const std::string& text);

// Appends one line to a header list, keeping ownership in `list`.
void appendLine(SlistPtr& list, const char* line);

}  // namespace http::detail
