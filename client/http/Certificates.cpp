#include "http/Certificates.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace http::detail {

namespace {

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Deleter {
  void operator()(X509* c) const { X509_free(c); }
};

// Files are told apart by device and inode, so that the hash links of a certificate
// directory and the files they point to are read once.
using FileId = std::pair<dev_t, ino_t>;

// What has been read so far. Parsing a certificate is by far the dearest step, and the same
// certificates come again and again (each file of /etc/ssl/certs is in its bundle too, byte for
// byte), so a PEM block is parsed only the first time its exact text is seen.
struct Seen {
  std::set<FileId> files;
  std::deque<std::string> texts;                // the files read, kept for the views below
  std::unordered_set<std::string_view> blocks;  // into `texts`
};

void addCertificate(std::string_view block, X509_STORE* store) {
  std::unique_ptr<BIO, BioDeleter> bio(
      BIO_new_mem_buf(block.data(), static_cast<int>(block.size())));
  if (!bio) throw std::bad_alloc();
  std::unique_ptr<X509, X509Deleter> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (cert) {
    X509_STORE_add_cert(store, cert.get());
  } else {
    ERR_clear_error();  // a damaged block adds nothing
  }
}

void addCertificatesOfFile(const std::string& path, X509_STORE* store, Seen& seen) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (!seen.files.insert({st.st_dev, st.st_ino}).second) return;
  std::ifstream in(path, std::ios::binary);
  // Read in place: a deque never moves its elements, so the views of earlier files stay good.
  std::string& text = seen.texts.emplace_back(static_cast<std::size_t>(st.st_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
    std::size_t end = text.find(kEnd, at);
    if (end == std::string::npos) return;
    std::string_view block = std::string_view(text).substr(at, end + kEnd.size() - at);
    at = end + kEnd.size();
    if (seen.blocks.insert(block).second) addCertificate(block, store);
  }
}

void addCertificatesOfSource(const std::string& source, X509_STORE* store, Seen& seen) {
  std::error_code ec;
  if (!std::filesystem::is_directory(source, ec)) {
    addCertificatesOfFile(source, store, seen);
    return;
  }
  std::filesystem::directory_iterator it(source, ec), end;
  for (; !ec && it != end; it.increment(ec))
    addCertificatesOfFile(it->path().string(), store, seen);
}

}  // namespace

std::optional<std::string> systemCertificatePath() {
  const char* path = std::getenv("SYSTEM_CERTIFICATE_PATH");
  return path != nullptr ? std::optional<std::string>(path) : std::nullopt;
}

std::vector<std::string> certificateSources(
    const std::optional<std::string>& systemCertificatePath) {
  if (systemCertificatePath) return {*systemCertificatePath};
  return {"/etc/ssl/certs/", "/system/etc/security/cacerts/", "/usr/local/share/certs/",
          "/etc/ssl/cert.pem"};
}

X509StorePtr loadTrustedCertificates(const std::vector<std::string>& sources) {
  X509StorePtr store(X509_STORE_new());
  if (!store) throw std::bad_alloc();
  Seen seen;
  for (const std::string& source : sources) addCertificatesOfSource(source, store.get(), seen);
  // A trusted intermediate is enough to anchor a chain, as with libcurl's own store.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

int certificateCount(X509_STORE* store) {
  int count = 0;
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++count;
  }
  return count;
}

}  // namespace http::detail
