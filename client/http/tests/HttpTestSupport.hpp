#pragma once
// Shared pieces of the HTTP layer's tests: requests to the local servers, environment changes
// that undo themselves, and the failure text of a call.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Gzip.hpp"
#include "TestServer.hpp"
#include "http/Bytes.hpp"
#include "http/Manager.hpp"

namespace http {
// A failed comparison shows a body as the text it holds.
inline void PrintTo(const Bytes& bytes, std::ostream* os) {
  *os << testing::PrintToString(std::string(bytes.view()));
}
}  // namespace http

namespace httptest {

// Sets (or, with nullopt, removes) environment variables and puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<std::string, std::optional<std::string>>> changes) {
    for (const auto& [name, value] : changes) set(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) apply(name, old);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// No proxy variable in any letter case, so that requests to the local servers go direct.
inline void clearProxyVariables(ScopedEnv& env) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy",
                           "NO_PROXY", "all_proxy", "ALL_PROXY"}) {
    env.set(name, std::nullopt);
  }
}

inline http::ManagerSettings shortTimeout() {
  http::ManagerSettings settings = http::tlsManagerSettings();
  settings.responseTimeout = std::chrono::milliseconds(300);
  return settings;
}

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A manager made in an environment without proxy variables, in which SYSTEM_CERTIFICATE_PATH
// names the test CA, with `changes` on top; the environment is put back afterwards.
inline http::Manager testManager(const http::ManagerSettings& settings = http::tlsManagerSettings(),
                                 const EnvChanges& changes = {}) {
  ScopedEnv env;
  clearProxyVariables(env);
  env.set("SYSTEM_CERTIFICATE_PATH", testsupport::TestPki::get().caFile);
  for (const auto& [name, value] : changes) env.set(name, value);
  return http::newManager(settings);
}
inline http::Manager testManager(const EnvChanges& changes) {
  return testManager(http::tlsManagerSettings(), changes);
}

// A new empty directory, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-http-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline http::Request get(http::Scheme scheme, std::uint16_t port, std::string target,
                         http::Headers headers = {}, std::string host = "127.0.0.1") {
  http::Request request;
  request.scheme = scheme;
  request.host = std::move(host);
  request.port = port;
  request.target = std::move(target);
  request.headers = std::move(headers);
  return request;
}

// The text of the exception that `call` throws, prefixed with its type; "no exception" when
// it returns.
inline std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const http::HttpException& e) {
    return std::string("HttpException: ") + e.what();
  } catch (const http::BodyReadError& e) {
    return std::string("BodyReadError: ") + e.what();
  } catch (const http::ManagerCreationError& e) {
    return std::string("ManagerCreationError: ") + e.what();
  }
  return "no exception";
}

using testsupport::gzipped;

}  // namespace httptest
