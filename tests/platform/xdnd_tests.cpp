/*
 * Checks that only the http and https lines of a dropped URI list are kept, in order and with
 * their spelling unchanged.
 */
#include "platform/xdnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(Xdnd, WebLinesOfADroppedAddressList) {
  // Schemes match in any case, surrounding blanks go, and "http:/broken" fails for want of a
  // second slash.
  const struct {
    std::string list;
    std::vector<std::string> lines;
  } cases[] = {
      {"file:///tmp/a.png\r\nhttp://127.0.0.1:8000/red.png\r\n", {"http://127.0.0.1:8000/red.png"}},
      {"# a comment\nHTTPS://Example.com/A.jpg\n  https://example.com/b  \n",
       {"HTTPS://Example.com/A.jpg", "https://example.com/b"}},
      {"javascript:alert(1)\r\nsmb://host/a.png\r\nhttp:/broken\r\n\r\n", {}},
      {"https://example.com/no-line-end", {"https://example.com/no-line-end"}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(web_lines_of_uri_list(c.list), c.lines) << c.list;
}

}  // namespace
}  // namespace qv
