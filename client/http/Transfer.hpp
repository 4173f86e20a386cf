#pragma once
// What one exchange collects while libcurl runs it: the libcurl callbacks write here.
#include <curl/curl.h>

#include <mutex>
#include <optional>
#include <string>

#include "http/Bytes.hpp"
#include "http/Failure.hpp"
#include "http/Gzip.hpp"
#include "http/ManagerState.hpp"
#include "http/ResponseHead.hpp"

namespace http::detail {

struct Transfer {
  Transfer(bool followRedirects, CookieStore* jar)
      : followRedirects(followRedirects), jarMutex(jar ? &jar->mutex : nullptr) {}

  bool followRedirects;
  std::recursive_mutex* jarMutex;
  std::unique_lock<std::recursive_mutex> jarLock;  // held while a response head is read
  bool connected = false;
  // libcurl began a second attempt inside this transfer (it sends the request again on a new
  // connection when a reused one fails before answering). Its error buffer would still hold the
  // first attempt's text, so the attempt is stopped and the exchange made again on a new handle.
  bool sentAgain = false;
  CURL* easy = nullptr;  // the handle, for what libcurl tells only while the transfer runs
  void* tls = nullptr;   // the connection's OpenSSL SSL*, when it is a TLS one
  ResponseHead head;
  bool redirecting = false;  // the body of a redirect that is followed is not kept
  std::optional<GzipInflater> gzip;
  Bytes body;
  std::optional<FailureKind> failure;  // set by a callback that stopped the transfer
  std::string failureMessage;

  // Decides, once the head is in, what becomes of the body.
  void headCompleted();
};

// CURLOPT_HEADERFUNCTION, CURLOPT_WRITEFUNCTION and CURLOPT_PREREQFUNCTION; their user data is
// the Transfer.
std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user);
std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* user);
int onConnected(void* user, char*, char*, int, int);

}  // namespace http::detail
