#pragma once
// What a manager holds: its settings, the trusted certificates, the proxy settings and the pool
// of idle connections; and what a cookie jar holds. Shared by every copy of the handle.
#include <mutex>
#include <utility>

#include "http/Certificates.hpp"
#include "http/ConnectionPool.hpp"
#include "http/Curl.hpp"
#include "http/Manager.hpp"
#include "http/Proxy.hpp"

namespace http::detail {

struct ManagerState {
  ManagerState(const ManagerSettings& settings, X509StorePtr trusted, ProxySettings proxies)
      : settings(settings),
        trusted(std::move(trusted)),
        proxies(std::move(proxies)),
        pool(settings.maxIdlePerHost, settings.maxIdleTotal) {}

  ManagerSettings settings;
  X509StorePtr trusted;
  ProxySettings proxies;
  mutable ConnectionPool pool;
};

// libcurl's cookie engine in a share handle. libcurl locks the mutex around each use of the
// cookies; an exchange also holds it while a response head is read, so that all cookies of
// one response are stored in one step.
struct CookieStore {
  SharePtr share;
  std::recursive_mutex mutex;
};

}  // namespace http::detail

namespace http {
struct CookieJar::State : detail::CookieStore {};
struct Manager::State : detail::ManagerState {
  using ManagerState::ManagerState;
};
}  // namespace http
