#include "web/addresses.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LinkHost, SiteNamesOfAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.example.org/path", "example.org"},
      {"http://www.www.Example.org:8080/x?y#z", "Example.org:8080"},
      {"example.org/path/page", "example.org"},
      {"https://user:secret@example.org/", "example.org"},
      {"https://me@www.example.org", "example.org"},
      {"https://a.org?q=http://b.org", "a.org"},
      {"scheme://one://two", "one"},
      {"https://", ""},
      {"", ""},
  };
  for (const auto& [address, host] : cases)
    EXPECT_EQ(link_host(address), host) << address;
}

}  // namespace
}  // namespace qv
