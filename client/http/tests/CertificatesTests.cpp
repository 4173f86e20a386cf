// Reading the trusted certificates from their sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HttpTestSupport.hpp"
#include "TestServer.hpp"
#include "http/Certificates.hpp"

namespace {

namespace fs = std::filesystem;
using http::detail::certificateCount;
using http::detail::loadTrustedCertificates;

// A given path becomes the sole source; without one the list of usual places is expected in
// exactly this order.
TEST(CertificateSources, SystemCertificatePathReplacesTheUsualPlaces) {
  EXPECT_EQ(http::detail::certificateSources(std::string("/my/certs")),
            (std::vector<std::string>{"/my/certs"}));
  EXPECT_EQ(http::detail::certificateSources(std::nullopt),
            (std::vector<std::string>{"/etc/ssl/certs/", "/system/etc/security/cacerts/",
                                      "/usr/local/share/certs/", "/etc/ssl/cert.pem"}));
}

struct PathCase {
  std::optional<std::string> variable;  // SYSTEM_CERTIFICATE_PATH, or unset
  int certificates;                     // in the store made from the sources it names
};

// Runs the whole way from the environment variable through the path and the sources to the number
// of certificates loaded.
TEST(CertificateSources, SystemCertificatePathIsUsedWheneverItIsSet) {
  const std::string caFile = testsupport::TestPki::get().caFile;
  // Set but empty, the variable names nothing: no certificate is trusted, not even the
  // system's own.
  for (const PathCase& c : {PathCase{caFile, 1}, PathCase{"", 0}}) {
    httptest::ScopedEnv env{{"SYSTEM_CERTIFICATE_PATH", c.variable}};
    const std::optional<std::string> path = http::detail::systemCertificatePath();
    // An empty value must come back as an empty string and not as nullopt, which would bring the
    // usual places back in.
    EXPECT_EQ(path, c.variable);
    EXPECT_EQ(
        certificateCount(loadTrustedCertificates(http::detail::certificateSources(path)).get()),
        c.certificates);
  }
  // Removed explicitly, since the environment the tests are started in may define the variable.
  httptest::ScopedEnv unset{{"SYSTEM_CERTIFICATE_PATH", std::nullopt}};
  EXPECT_EQ(http::detail::systemCertificatePath(), std::nullopt);
}

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the content is written out before
// the loader opens the file.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The test CA and a second certificate, each PEM.
struct Pems {
  // Read anew for each Pems object, when the test body runs.
  std::string ca = readFile(testsupport::TestPki::get().caFile);
  std::string leaf = readFile(testsupport::TestPki::get().dir + "/server.pem");
};

// The set-up is a function because the directory does not exist yet when the parameters are
// listed; the test calls it with a fresh one.
struct LoadCase {
  std::string name;
  // Fills the directory and names the sources, relative to it.
  std::function<std::vector<std::string>(const fs::path&, const Pems&)> setUp;
  // Distinct certificates expected in the store, however many files hold them.
  int certificates;
};

// GoogleTest finds this overload by the argument's type and prints the name for the parameter.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, MergesAllSourcesEachCertificateOnce) {
  const LoadCase& c = GetParam();
  httptest::TempDir dir;
  Pems pems;
  // Without these two checks an unreadable PEM file would show up later as a puzzling wrong count.
  ASSERT_FALSE(pems.ca.empty());
  ASSERT_FALSE(pems.leaf.empty());
  std::vector<std::string> sources = c.setUp(dir.path(), pems);
  EXPECT_EQ(certificateCount(loadTrustedCertificates(sources).get()), c.certificates);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LoadTest,
    testing::Values(
        LoadCase{"Bundle",
                 [](const fs::path& d, const Pems& p) {
                   // Two certificates in one file: the loader must read on after the first.
                   writeFile(d / "bundle.pem", p.ca + "\n" + p.leaf);
                   return std::vector<std::string>{(d / "bundle.pem").string()};
                 },
                 2},
        LoadCase{"DirectoryWithLinksAndCopies",
                 [](const fs::path& d, const Pems& p) {
                   fs::create_directory(d / "certs");
                   writeFile(d / "certs" / "ca.pem", p.ca);
                   writeFile(d / "certs" / "copy.crt", p.ca);
                   // The link's target is resolved from the directory that holds the link, so
                   // plain "ca.pem" is right here. The CA is now reachable under three names and
                   // the leaf under one, which makes 2; the README adds nothing.
                   fs::create_symlink("ca.pem", d / "certs" / "0a1b2c3d.0");
                   writeFile(d / "certs" / "leaf.pem", p.leaf);
                   writeFile(d / "certs" / "README", "not a certificate");
                   return std::vector<std::string>{(d / "certs").string()};
                 },
                 2},
        LoadCase{"SourcesThatYieldNothingAreSkipped",
                 [](const fs::path& d, const Pems& p) {
                   fs::create_directory(d / "empty");
                   writeFile(d / "ca.pem", p.ca);
                   // Opens like a PEM certificate but has no valid content and no end line, so
                   // reading it fails midway.
                   writeFile(d / "garbage.pem", "-----BEGIN CERTIFICATE-----\nnope\n");
                   // The good file comes last: the count of 1 is reached only if the missing path,
                   // the empty directory and the broken file do not end the loading.
                   return std::vector<std::string>{(d / "missing").string(), (d / "empty").string(),
                                                   (d / "garbage.pem").string(),
                                                   (d / "ca.pem").string()};
                 },
                 1},
        LoadCase{"SameCertificateInTwoSources",
                 [](const fs::path& d, const Pems& p) {
                   writeFile(d / "a.pem", p.ca);
                   // The leaf precedes the CA already known from a.pem, so the repeat is met after
                   // a new certificate in the same file; the total is 2, not 3.
                   writeFile(d / "b.pem", p.leaf + p.ca);
                   return std::vector<std::string>{(d / "a.pem").string(), (d / "b.pem").string()};
                 },
                 2},
        LoadCase{"Nothing", [](const fs::path&, const Pems&) { return std::vector<std::string>{}; },
                 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
