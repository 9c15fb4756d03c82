#include "web/addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(WebAddress, PastedTextThatIsAnAddress) {
  const struct {
    std::string text;
    std::optional<std::string> address;
  } cases[] = {
      {"  HTTPS://Example.COM/Pic.PNG\n", "HTTPS://Example.COM/Pic.PNG"},
      {"http://example.com", "http://example.com"},
      {"\xE2\x80\x83https://example.com\xE3\x80\x80", "https://example.com"},  // em space, ideographic space
      {"https://exa mple.com", std::nullopt},
      {"https://example.com/\xC2\x85x", std::nullopt},  // U+0085 inside
      {"ftp://example.com/a", std::nullopt},
      {"example.com", std::nullopt},
      {"https:/example.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(web_address(c.text), c.address) << c.text;
}

TEST(WebAddress, TypedTextGainsAScheme) {
  const struct {
    std::string text;
    std::optional<std::string> address;
  } cases[] = {
      {"example.com/a/b", "https://example.com/a/b"},
      {" example.com?q=1 ", "https://example.com?q=1"},
      {"http://Example.com", "http://Example.com"},
      {"word", std::nullopt},
      {".example.com", std::nullopt},
      {"example.com./a", std::nullopt},
      {"example/a.b", std::nullopt},  // the only dot is behind the first "/"
      {"example#a.b", std::nullopt},
      {"two words.com", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(guess_web_address(c.text), c.address) << c.text;
}

TEST(WebAddress, LinkHost) {
  const struct {
    std::string address;
    std::string host;
  } cases[] = {
      {"https://www.example.com/a", "example.com"},
      {"https://www.www.Example.com:8443/a?b#c", "Example.com:8443"},
      {"example.com/path", "example.com"},
      {"https://user:secret@www.example.com/a", "example.com"},  // never the password
      {"https://a@b@example.com", "example.com"},
      {"https://me@www.example.org", "example.org"},
      {"scheme://one://two", "one"},
      {"https://example.com/mail@home", "example.com"},
      {"https://example.com?next=https://other.com", "example.com"},
      {"https://", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(link_host(c.address), c.host) << c.address;
}

TEST(FileAddress, ThePathAFileManagerCopied) {
  const struct {
    std::string text;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/ann/Refs%20Old/a.png", "/home/ann/Refs Old/a.png"},
      {"FILE://localhost/tmp/%C3%A9t%c3%a9", "/tmp/\xC3\xA9t\xC3\xA9"},  // either case of hex digits
      {"file:///tmp/a%23b?x#y", "/tmp/a#b"},
      {"file:///", "/"},
      {"file://server/share/a", std::nullopt},  // another machine
      {"file:///tmp/a%2", std::nullopt},
      {"file:///tmp/a%zz", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"file://", std::nullopt},
      {"/tmp/a", std::nullopt},
      {"https://example.com/a", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file_address_path(c.text), c.path) << c.text;
}

}  // namespace
}  // namespace qv
