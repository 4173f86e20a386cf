#include "http/Connection.hpp"

#include <openssl/ssl.h>

#include "http/ManagerState.hpp"
#include "http/Transfer.hpp"

namespace http::detail {

namespace {

CURLcode useTrustedStore(CURL*, void* sslContext, void* store) {
  // The context takes its own reference; the manager's store is never changed.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

std::string proxyUrl(const Proxy& proxy) {
  return "http://" + proxy.host + ":" + std::to_string(proxy.port);
}

}  // namespace

std::unique_ptr<Connection> openConnection(const ManagerState& manager, const Origin& origin) {
  auto connection = std::make_unique<Connection>();
  connection->multi.reset(curl_multi_init());
  if (!connection->multi) throw HttpException("libcurl could not make a multi handle");
  curl_multi_setopt(connection->multi.get(), CURLMOPT_MAXCONNECTS, 1L);
  connection->easy = newEasy();
  CURL* easy = connection->easy.get();
  setOption(easy, CURLOPT_ERRORBUFFER, connection->errors.data());
  setOption(easy, CURLOPT_NOSIGNAL, 1L);
  setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  setOption(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Inflating is ours: libcurl's decoder cannot leave application/x-tar alone.
  setOption(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed one exchange at a time
  setOption(easy, CURLOPT_PATH_AS_IS, 1L);
  setOption(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  setOption(easy, CURLOPT_CONNECTTIMEOUT_MS,
            static_cast<long>(manager.settings.responseTimeout.count()));
  setOption(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  setOption(easy, CURLOPT_WRITEFUNCTION, onBodyData);
  setOption(easy, CURLOPT_PREREQFUNCTION, onConnected);
  if (origin.scheme == Scheme::Https) {
    setOption(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl loads no certificates of its own; the manager's store replaces its store.
    setOption(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    setOption(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    setOption(easy, CURLOPT_SSL_CTX_FUNCTION, useTrustedStore);
    setOption(easy, CURLOPT_SSL_CTX_DATA, manager.trusted.get());
  }
  // An empty proxy and an empty no-proxy list keep libcurl from reading the environment.
  setOption(easy, CURLOPT_NOPROXY, "");
  const std::optional<Proxy>& proxy = manager.proxies.proxyFor(origin.scheme, origin.host);
  if (!proxy) {
    setOption(easy, CURLOPT_PROXY, "");
    return connection;
  }
  setOption(easy, CURLOPT_PROXY, proxyUrl(*proxy).c_str());
  setOption(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  if (proxy->user) {
    setOption(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    setOption(easy, CURLOPT_PROXYUSERNAME, proxy->user->c_str());
    setOption(easy, CURLOPT_PROXYPASSWORD, proxy->password.value_or("").c_str());
  }
  // No header of libcurl's own towards the proxy beyond what the protocol needs.
  setOption(easy, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  appendLine(connection->proxyHeaders, "Proxy-Connection:");
  setOption(easy, CURLOPT_PROXYHEADER, connection->proxyHeaders.get());
  return connection;
}

}  // namespace http::detail
