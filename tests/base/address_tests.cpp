#include "base/address.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Address, RedactedAddressLosesCredentialsAndQuery) {
  const struct {
    std::string address;
    std::string redacted;
  } cases[] = {
      {"https://example.com/a/b.png", "https://example.com/a/b.png"},
      {"https://user:secret@example.com/a.png", "https://example.com/a.png"},
      {"https://user@example.com", "https://example.com"},
      {"https://a@b:c@example.com:8443/x", "https://example.com:8443/x"},  // the last @ ends them
      {"https://example.com/a.png?token=abc&x=1", "https://example.com/a.png"},
      {"https://example.com?token=abc", "https://example.com"},
      {"https://u:p@example.com/p?q=1#top", "https://example.com/p#top"},
      {"https://example.com/p#frag?notquery", "https://example.com/p#frag?notquery"},
      {"https://example.com/mail@home", "https://example.com/mail@home"},  // an @ in the path stays
      {"example.com/a?key=1", "example.com/a"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(redact_address(c.address), c.redacted) << c.address;
}

TEST(Address, OnlyHttpsAddressesWithAHostCount) {
  const struct {
    std::string address;
    bool https;
  } cases[] = {
      {"https://example.com/quiverlen/#install", true},
      {"HTTPS://Example.com", true},
      {"https://user@example.com/", true},
      {"http://example.com/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://user@/path", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n--help", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_https_address(c.address), c.https) << c.address;
}

TEST(Address, OnlyThisMachineCountsAsLoopback) {
  const struct {
    std::string address;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080/quiverlen/latest.json", true},
      {"HTTP://127.255.3.4/x", true},
      {"http://localhost:1/", true},
      {"http://LocalHost", true},
      {"http://[::1]:443/latest.json", true},
      {"http://127.0.0.1?x#y", true},
      {"https://127.0.0.1/", false},  // https is allowed anyway; this rule is for plain http
      {"http://example.com/latest.json", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"http://127.1/", false},  // short and hexadecimal forms resolve elsewhere too
      {"http://0x7f.0.0.1/", false},
      {"http://0.0.0.0:8080/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://example.com@127.0.0.1/", false},  // user info never counts
      {"http://127.0.0.1:80x/", false},
      {"http://127.0.0.1:/", false},
      {"http://[::2]/", false},
      {"http://[::ffff:127.0.0.1]/", false},
      {"http://127.0.0.1\\@example.com/", false},
      {"http://127.0.0.1 /", false},
      {"http://", false},
      {"127.0.0.1", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_loopback_http_address(c.address), c.loopback) << c.address;
}

}  // namespace
}  // namespace qv
