/*
 * Keeps cookies in a libcurl share handle and lists them as text. The constructor hands libcurl
 * the store and two callbacks, through which libcurl locks the store's mutex around its own use of
 * the cookies. Reading goes through a temporary easy handle attached to the share.
 */
#include <string>
#include <vector>

#include "http/Curl.hpp"
#include "http/Manager.hpp"
#include "http/ManagerState.hpp"

namespace http {

namespace {

void lockJar(CURL*, curl_lock_data, curl_lock_access, void* store) {
  static_cast<detail::CookieStore*>(store)->mutex.lock();
}

void unlockJar(CURL*, curl_lock_data, void* store) {
  static_cast<detail::CookieStore*>(store)->mutex.unlock();
}

}  // namespace

CookieJar::CookieJar() : state_(std::make_shared<State>()) {
  detail::ensureCurlInitialised();
  state_->share.reset(curl_share_init());
  CURLSH* share = state_->share.get();
  // The callbacks cast the void pointer straight back to CookieStore, so it has to be passed as
  // that type and not as State.
  if (share == nullptr ||
      curl_share_setopt(share, CURLSHOPT_USERDATA,
                        static_cast<detail::CookieStore*>(state_.get())) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockJar) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockJar) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    throw HttpException("libcurl could not make a cookie store");
  }
}

std::vector<std::string> CookieJar::cookies() const {
  detail::EasyPtr reader = detail::newEasy();
  curl_easy_setopt(reader.get(), CURLOPT_SHARE, state_->share.get());
  curl_slist* raw = nullptr;
  curl_easy_getinfo(reader.get(), CURLINFO_COOKIELIST, &raw);
  // The caller owns the list libcurl returns; it stays null for an empty jar, which yields an
  // empty vector.
  detail::SlistPtr list(raw);
  curl_easy_setopt(reader.get(), CURLOPT_SHARE, nullptr);
  std::vector<std::string> lines;
  for (const curl_slist* item = list.get(); item != nullptr; item = item->next) {
    lines.emplace_back(item->data);
  }
  return lines;
}

}  // namespace http
