/*
 * Creates managers and runs a request through its redirects until a final response arrives. Each
 * round is one exchange, which returns either the response or the next request to send. The same
 * cookie store goes into each round, so cookies set by a redirect are there for the next request.
 */
#include "http/Manager.hpp"

#include <utility>

#include "http/Certificates.hpp"
#include "http/Curl.hpp"
#include "http/Exchange.hpp"
#include "http/Failure.hpp"
#include "http/ManagerState.hpp"
#include "http/Proxy.hpp"

namespace http {

ManagerSettings tlsManagerSettings() {
  return ManagerSettings{};
}

Manager::Manager(std::shared_ptr<const State> state) : state_(std::move(state)) {}

Response Manager::httpLbs(const Request& request, CookieJar* jar) const {
  detail::CookieStore* cookies = jar != nullptr ? jar->state_.get() : nullptr;
  const int limit = state_->settings.redirectLimit;
  Request current = request;
  for (int redirects = 0;; ++redirects) {
    detail::ExchangeResult result = detail::exchange(*state_, current, cookies, limit > 0);
    if (!result.redirect) return std::move(result.response);
    // `redirects` counts those already followed: with a limit of 10, the eleventh redirect throws.
    // A limit of 0 never gets here, because exchange then returns the 3xx answer as final.
    if (redirects == limit) {
      throw detail::httpException(current, detail::FailureKind::TooManyRedirects,
                                  "more than " + std::to_string(limit) + " redirects");
    }
    current = std::move(*result.redirect);
  }
}

Manager newManager(const ManagerSettings& settings) {
  detail::ensureCurlInitialised();
  detail::ProxySettings proxies = detail::readProxySettings(detail::processEnvironment());
  return Manager(std::make_shared<const Manager::State>(
      settings,
      detail::loadTrustedCertificates(detail::certificateSources(detail::systemCertificatePath())),
      std::move(proxies)));
}

}  // namespace http
