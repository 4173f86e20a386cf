#pragma once
// The trusted certificates: read once from the system's sources into one OpenSSL store that
// every TLS connection of a manager verifies against.
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http::detail {

struct X509StoreDeleter {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreDeleter>;

// The value of SYSTEM_CERTIFICATE_PATH, or nullopt when it is not set. An empty value counts as
// set: it names nothing, so nothing is trusted and every TLS connection fails its verification.
std::optional<std::string> systemCertificatePath();

// Where the certificates come from: the directory or PEM bundle named by
// SYSTEM_CERTIFICATE_PATH when it is set, otherwise the usual places on Linux, Android and BSD.
std::vector<std::string> certificateSources(
    const std::optional<std::string>& systemCertificatePath);

// All certificates found in the sources, each once. A source that is missing or holds no
// certificate adds nothing; an empty store is not an error (every TLS connection then fails
// its verification).
X509StorePtr loadTrustedCertificates(const std::vector<std::string>& sources);

// How many certificates a store holds.
int certificateCount(X509_STORE* store);

}  // namespace http::detail
