/*
 * Checks the parts of the web client that need no server: how a failed transfer is worded, how a
 * content type is cleaned, and which addresses are refused before any transfer. The tests compare
 * whole texts, so a change of wording in the client has to be made here as well.
 */
#include "web/http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Http, FailuresReadAsShortTexts) {
  // A failure is the curl code, the HTTP status, curl's own message, a flag and the size limit. An
  // error status wins over the code: CURLE_FILESIZE_EXCEEDED with 404 reads as the site's answer,
  // with 200 as the limit of 65536. Curl's own message loses its final newline, and an empty one
  // falls back to curl's general text for the code.
  const struct {
    HttpFailure failure;
    std::string text;
  } cases[] = {
      {{CURLE_HTTP_RETURNED_ERROR, 404, "The requested URL returned error: 404", false, 0},
       "the site answered 404"},
      {{CURLE_HTTP_RETURNED_ERROR, 503, "", false, 0}, "the site answered 503"},
      {{CURLE_COULDNT_RESOLVE_HOST, 0, "Could not resolve host: nowhere.invalid", false, 0},
       "couldn't reach that site (offline?)"},
      {{CURLE_FILESIZE_EXCEEDED, 404, "Maximum file size exceeded", false, 65536}, "the site answered 404"},
      {{CURLE_FILESIZE_EXCEEDED, 200, "Maximum file size exceeded", false, 65536},
       "the response body is larger than request limit: 65536"},
      {{CURLE_WRITE_ERROR, 200, "Failure writing output to destination", true, 62914560},
       "the response body is larger than request limit: 62914560"},
      {{CURLE_SSL_CACERT_BADFILE, 0, "error setting certificate file: /etc/ssl/certs/ca-certificates.crt",
        false, 0},
       "the system's certificate store is missing (install ca-certificates)"},
      {{CURLE_OPERATION_TIMEDOUT, 200, "Operation timed out after 1000 milliseconds with 3 bytes received\n",
        false, 0},
       "Operation timed out after 1000 milliseconds with 3 bytes received"},
      {{CURLE_COULDNT_CONNECT, 0, "", false, 0}, "Couldn't connect to server"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(http_failure_text(c.failure), c.text) << c.failure.code;
}

TEST(Http, ContentTypesAreLowerCasedPlainAscii) {
  // Lower-casing covers the parameters too, and a tab is kept. A single byte outside ASCII, or the
  // control byte 0x7F, empties the whole value instead of being cut out.
  const struct {
    std::string value;
    std::string type;
  } cases[] = {
      {"Text/HTML; Charset=UTF-8", "text/html; charset=utf-8"},
      {"image/png;\tq=1", "image/png;\tq=1"},
      {"image/p\xC3\xA9ng", ""},
      {"text/plain\x7F", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clean_content_type(c.value), c.type) << c.value;
}

TEST(Http, OnlyWebAddressesAreFetched) {
  HttpAgent agent = http_agent();
  // A scheme that only begins with http, a missing scheme and a leading space are refused with the
  // same text as ftp and file.
  for (const char* address :
       {"ftp://127.0.0.1/x", "127.0.0.1/x", "file:///etc/passwd", "httpx://a", " http://a"}) {
    const auto got = http_get(agent, address, 100);
    ASSERT_FALSE(got.ok()) << address;
    EXPECT_EQ(got.error().text, "only http:// and https:// addresses can be fetched") << address;
  }
}

}  // namespace
}  // namespace qv
