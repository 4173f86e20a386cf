// Reading the proxy variables and choosing the proxy for a request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "http/Proxy.hpp"

namespace {

using http::detail::Proxy;
using http::detail::readProxySettings;

// One environment, given as "NAME=value" entries, and the proxy expected for each scheme; nullopt
// means that none is set.
struct ReadCase {
  std::string name;
  std::vector<std::string> environment;
  std::optional<Proxy> http;
  std::optional<Proxy> https;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

// The variables are passed in as a list, so these cases depend neither on the environment of the
// test process nor on changing it.
TEST_P(ReadTest, ReadsTheVariables) {
  const ReadCase& c = GetParam();
  http::detail::ProxySettings settings = readProxySettings(c.environment);
  EXPECT_EQ(settings.http, c.http);
  EXPECT_EQ(settings.https, c.https);
}

// Absent credentials are nullopt and not empty strings, so UserOnly expects a user together with a
// password that is absent.
Proxy proxy(std::string host, std::uint16_t port, std::optional<std::string> user = std::nullopt,
            std::optional<std::string> password = std::nullopt) {
  return Proxy{std::move(host), port, std::move(user), std::move(password)};
}

// The lower-case name wins even when it comes later: with HTTP_PROXY=upper:1 before
// http_proxy=lower:2 the result is lower:2. Credentials are percent-decoded after they are split,
// so "a%20b:c%3Ad" gives the user "a b" and the password "c:d", and the encoded colon does not act
// as a separator. An IPv6 host keeps its brackets.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadTest,
    testing::Values(
        ReadCase{"None", {"PATH=/bin"}, std::nullopt, std::nullopt},
        ReadCase{"WithSchemeAndPort",
                 {"http_proxy=http://proxy.example:3128"},
                 proxy("proxy.example", 3128),
                 std::nullopt},
        ReadCase{"NoSchemeMeansHttp",
                 {"https_proxy=proxy.example:8080"},
                 std::nullopt,
                 proxy("proxy.example", 8080)},
        ReadCase{"NoPortMeans80",
                 {"http_proxy=http://proxy.example/"},
                 proxy("proxy.example", 80),
                 std::nullopt},
        ReadCase{"SchemeInAnyCase", {"http_proxy=HTTP://p:1"}, proxy("p", 1), std::nullopt},
        ReadCase{"ExactNameFirst",
                 {"HTTP_PROXY=upper:1", "http_proxy=lower:2"},
                 proxy("lower", 2),
                 std::nullopt},
        ReadCase{"ThenAnyLetterCase", {"Https_Proxy=mixed:3"}, std::nullopt, proxy("mixed", 3)},
        ReadCase{"EmptyMeansNone", {"http_proxy="}, std::nullopt, std::nullopt},
        ReadCase{"Credentials",
                 {"http_proxy=http://a%20b:c%3Ad@p:1"},
                 proxy("p", 1, "a b", "c:d"),
                 std::nullopt},
        ReadCase{"UserOnly", {"http_proxy=me@p:1"}, proxy("p", 1, "me"), std::nullopt},
        ReadCase{"Ipv6", {"http_proxy=[::1]:3128"}, proxy("[::1]", 3128), std::nullopt},
        ReadCase{
            "OtherNamesIgnored", {"all_proxy=a:1", "ftp_proxy=b:2"}, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct InvalidCase {
  std::string name;
  // A single "NAME=value" entry, the whole environment of the case.
  std::string entry;
  std::string reason;
};

void PrintTo(const InvalidCase& c, std::ostream* os) {
  *os << c.name;
}

class InvalidTest : public testing::TestWithParam<InvalidCase> {};

// The message is compared as a whole, so it may contain the variable's name and the reason but
// nothing of its value. This matters for the entries with the password "secret", which must not
// end up in an error text.
TEST_P(InvalidTest, FailsNamingTheVariableOnly) {
  const InvalidCase& c = GetParam();
  std::string name = c.entry.substr(0, c.entry.find('='));
  try {
    readProxySettings({c.entry});
    // Reached only if the bad value was accepted; without this line the test would pass silently
    // in that case.
    ADD_FAILURE() << "no exception";
  } catch (const http::ManagerCreationError& e) {
    EXPECT_EQ(std::string(e.what()),
              "InvalidProxyEnvironmentVariable \"" + name + "\": " + c.reason);
  }
}

// 65536 is one above the largest port, and "80x" shows that digits followed by other characters
// are refused and not read as 80. In "[::1:1" the bracket is never closed, so the host cannot be
// told apart from the port.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidTest,
    testing::Values(
        InvalidCase{"Https", "https_proxy=https://u:secret@p:1",
                    "only the scheme http: is supported"},
        InvalidCase{"Socks", "HTTP_PROXY=socks5://p:1", "only the scheme http: is supported"},
        InvalidCase{"PortTooLarge", "http_proxy=p:65536",
                    "the port is not a number from 1 to 65535"},
        InvalidCase{"PortNotANumber", "http_proxy=p:80x",
                    "the port is not a number from 1 to 65535"},
        InvalidCase{"NoHost", "http_proxy=http://u:secret@:1", "no host is given"},
        InvalidCase{"Path", "http_proxy=p:1/path", "a proxy URL has no path, query or fragment"},
        InvalidCase{"UnclosedIpv6", "http_proxy=[::1:1", "the IPv6 address has no \"]\""}),
    [](const auto& info) { return info.param.name; });

struct ChoiceCase {
  std::string name;
  std::string noProxy;
  http::Scheme scheme;
  std::string host;
  // Only the host is compared, which is enough because the two proxies have different ones.
  std::optional<std::string> proxyHost;  // nullopt: direct
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ChoiceTest : public testing::TestWithParam<ChoiceCase> {};

// Both proxies are set in every case, so "plain" or "tls" in the result tells which variable was
// used, and nullopt can only come from no_proxy.
TEST_P(ChoiceTest, ChoosesByProtocolAndNoProxy) {
  const ChoiceCase& c = GetParam();
  http::detail::ProxySettings settings =
      readProxySettings({"http_proxy=plain:1", "https_proxy=tls:2", "no_proxy=" + c.noProxy});
  const std::optional<Proxy>& chosen = settings.proxyFor(c.scheme, c.host);
  EXPECT_EQ(chosen ? std::optional<std::string>(chosen->host) : std::nullopt, c.proxyHost);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ChoiceTest,
    testing::Values(
        ChoiceCase{"PlainUsesHttpProxy", "", http::Scheme::Http, "a.org", "plain"},
        ChoiceCase{"TlsUsesHttpsProxy", "", http::Scheme::Https, "a.org", "tls"},
        ChoiceCase{"ExactHost", "b.org, a.org", http::Scheme::Https, "a.org", std::nullopt},
        ChoiceCase{"Subdomain", "a.org", http::Scheme::Http, "www.a.org", std::nullopt},
        ChoiceCase{"LeadingDots", "..a.org", http::Scheme::Http, "x.a.org", std::nullopt},
        ChoiceCase{"LetterCase", "A.ORG", http::Scheme::Http, "www.a.Org", std::nullopt},
        ChoiceCase{"Star", "*", http::Scheme::Https, "anything", std::nullopt},
        ChoiceCase{"NotOnALabelBoundary", "a.org", http::Scheme::Http, "ba.org", "plain"},
        ChoiceCase{"EmptyItemsIgnored", ", ,", http::Scheme::Http, "a.org", "plain"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
