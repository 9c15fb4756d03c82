// The web client against a local server, plain and TLS.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/env.h"
#include "support/temp_dir.h"
#include "support/web_server.h"
#include "web/http.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using testing::Route;
using testing::WebServer;

// The limit handed to http_get is inclusive: a body of exactly 65536 bytes is returned whole, one
// of 65537 fails.
constexpr std::uint64_t kCap = 65536;
// 32 MiB, far more than the other routes send together, so that the server's total of sent bytes
// can show whether a client read an error page to its end.
constexpr std::size_t kHugeErrorPage = 32u << 20;

// The certificate is made once for the whole suite, while each test gets its own two servers.
// Request and connection counts therefore belong to one test alone, and the exact counts expected
// below rely on that.
class HttpServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempDir();
    auto made = testing::make_test_certificate(folder_->path());
    // Exactly one of the two pointers is set here. A failure is stored as text instead of being
    // asserted, and SetUp then reports it for each test.
    if (made)
      tls_ = new testing::TlsFiles(*made);
    else
      certificate_error_ = new std::string(made.error().text);
  }
  static void TearDownTestSuite() {
    // The folder goes last, after the record of the certificate that was made in it.
    delete tls_;
    delete certificate_error_;
    delete folder_;
    tls_ = nullptr;
    certificate_error_ = nullptr;
    folder_ = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests may use tls_
    // unchecked. The streamed text is evaluated only when the assertion fails, which is the only
    // time certificate_error_ is not null.
    ASSERT_NE(tls_, nullptr) << *certificate_error_;
    plain_ = std::make_unique<WebServer>();
    secure_ = std::make_unique<WebServer>(*tls_);
  }

  // Options under which the secure server's own test certificate is accepted. Tests that wait for
  // a timeout pass a shorter time than the default, to stay quick.
  HttpOptions trusting(std::chrono::milliseconds timeout = 5s) const {
    HttpOptions options;
    options.timeout = timeout;
    options.trusted_certificate = tls_->certificate;
    return options;
  }

  static testing::TempDir* folder_;
  static testing::TlsFiles* tls_;
  static std::string* certificate_error_;
  testing::NoProxies no_proxies_;
  std::unique_ptr<WebServer> plain_;
  std::unique_ptr<WebServer> secure_;
};

testing::TempDir* HttpServer::folder_ = nullptr;
testing::TlsFiles* HttpServer::tls_ = nullptr;
std::string* HttpServer::certificate_error_ = nullptr;

// An empty content type leaves the header out altogether, which is not the same as sending an
// empty one. Turning declare_length off makes the variants in which the size limit has to hold
// without an announced length.
Route body_route(std::string body, std::string content_type = "", bool declare_length = true) {
  Route route;
  route.body = std::move(body);
  route.declare_length = declare_length;
  if (!content_type.empty()) route.headers.emplace_back("Content-Type", content_type);
  return route;
}

TEST_F(HttpServer, ResponsesAndFailures) {
  const std::string page = "<html><title>t</title></html>";
  // The text lies in a real file that a redirect points to. It must not turn up in the error of a
  // failing case.
  const std::string secret = "the bytes of a private file";
  const auto secret_file = *folder_ / "secret.txt";
  testing::write_file(secret_file, secret);

  for (WebServer* server : {plain_.get(), secure_.get()})
    server->route("/page", body_route(page, "Text/HTML; Charset=UTF-8"));
  plain_->route("/bare", body_route("no type"));
  plain_->route("/odd-type", body_route("x", "image/p\xC3\xA9ng"));
  plain_->route("/cap", body_route(std::string(kCap, 'a')));
  plain_->route("/over", body_route(std::string(kCap + 1, 'a')));
  plain_->route("/cap-unsized", body_route(std::string(kCap, 'a'), "", false));
  plain_->route("/over-unsized", body_route(std::string(kCap + 1, 'a'), "", false));
  // The route is copied when registered under the first path, then changed and registered again,
  // so the two error pages differ only in the declared length.
  Route missing = body_route(std::string(kHugeErrorPage, 'e'), "text/html");
  missing.status = 404;
  plain_->route("/missing", missing);
  missing.declare_length = false;
  plain_->route("/missing-unsized", missing);
  // 100 bytes at 20 a second take about 5 seconds, well over the 1 second allowed. Bytes that keep
  // arriving must not extend the time limit, which covers the whole transfer.
  Route trickle = body_route(std::string(100, 't'));
  trickle.trickle_bytes_per_second = 20;
  plain_->route("/trickle", trickle);
  Route hang;
  hang.hang = true;
  plain_->route("/hang", hang);
  // The redirect crosses from the plain server to the TLS one and has a body of its own. The case
  // expects the target's page, so "moved" must not leak into the result.
  Route to_https;
  to_https.redirect_to = secure_->address("/page");
  to_https.body = "moved";
  plain_->route("/to-https", to_https);
  Route loop;
  loop.redirect_to = "/loop";
  plain_->route("/loop", loop);
  Route to_file;
  to_file.redirect_to = "file://" + secret_file.string();
  plain_->route("/to-file", to_file);

  // The last two rows leave the usual options. Without the test certificate the TLS request fails,
  // and with only https in the protocol list a plain address is refused by curl itself, after
  // passing the client's own check of the scheme.
  const struct {
    std::string address;
    HttpOptions options;
    std::optional<std::string> body;  // none: the request fails
    std::string content_type_or_error;
  } cases[] = {
      {plain_->address("/page"), trusting(), page, "text/html; charset=utf-8"},
      {plain_->address("/bare"), trusting(), "no type", ""},
      {plain_->address("/odd-type"), trusting(), "x", ""},
      {plain_->address("/cap"), trusting(), std::string(kCap, 'a'), ""},
      {plain_->address("/over"), trusting(), std::nullopt,
       "the response body is larger than request limit: 65536"},
      {plain_->address("/cap-unsized"), trusting(), std::string(kCap, 'a'), ""},
      {plain_->address("/over-unsized"), trusting(), std::nullopt,
       "the response body is larger than request limit: 65536"},
      {plain_->address("/missing"), trusting(), std::nullopt, "the site answered 404"},
      {plain_->address("/missing-unsized"), trusting(), std::nullopt, "the site answered 404"},
      {plain_->address("/nothing-here"), trusting(), std::nullopt, "the site answered 404"},
      {plain_->address("/trickle"), trusting(1s), std::nullopt, "Operation timed out after"},
      {plain_->address("/hang"), trusting(1s), std::nullopt, "Operation timed out after"},
      {plain_->address("/to-https"), trusting(), page, "text/html; charset=utf-8"},
      {plain_->address("/loop"), trusting(), std::nullopt, "Maximum (10) redirects followed"},
      {plain_->address("/to-file"), trusting(), std::nullopt, "Protocol \"file\" not supported"},
      {secure_->address("/page"), trusting(), page, "text/html; charset=utf-8"},
      {secure_->address("/page"), HttpOptions{5s, "http,https", {}, {}}, std::nullopt,
       "SSL certificate problem"},
      {plain_->address("/page"), HttpOptions{5s, "https", {}, {}}, std::nullopt,
       "Protocol \"http\" not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The options are bound when the agent is made, so each case needs its own agent.
    HttpAgent agent = http_agent(c.options);
    const auto got = http_get(agent, c.address, kCap);
    if (c.body) {
      ASSERT_TRUE(got.ok()) << got.error().text;
      EXPECT_EQ(got->body, *c.body);
      EXPECT_EQ(got->content_type, c.content_type_or_error);
    } else {
      ASSERT_FALSE(got.ok());
      // Errors are compared by their beginning only, because curl's texts go on with details such
      // as the elapsed milliseconds. The content type of a success must match in full.
      EXPECT_TRUE(got.error().text.starts_with(c.content_type_or_error)) << got.error().text;
      EXPECT_EQ(got.error().text.find(secret), std::string::npos);
    }
  }
  EXPECT_EQ(plain_->requests("/loop"), 11u);  // the first and ten redirects
  // The error pages were left unread: the client hung up long before all of either was sent.
  EXPECT_LT(plain_->bytes_sent(), kHugeErrorPage);
}

TEST_F(HttpServer, FinalAddressIsWhereTheBodyCameFrom) {
  secure_->route("/page", body_route("final"));
  Route moved;
  moved.redirect_to = secure_->address("/page");
  plain_->route("/moved", moved);
  HttpAgent agent = http_agent(trusting());
  // The query belongs to the first request only: the reported address is the redirect's target,
  // without x=1. A caller can thus resolve relative links against the place the body really came
  // from.
  const auto got = http_get(agent, plain_->address("/moved?x=1"), kCap);
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->address, secure_->address("/page"));
  const auto direct = http_get(agent, secure_->address("/page"), kCap);
  ASSERT_TRUE(direct.ok()) << direct.error().text;
  EXPECT_EQ(direct->address, secure_->address("/page"));
}

TEST_F(HttpServer, OneAgentKeepsItsConnection) {
  plain_->route("/a", body_route("a"));
  HttpAgent agent = http_agent(trusting());
  // The agent has to be made outside the loop. Three requests over one connection show that the
  // connection lives in the agent and is reused by the next call.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(http_get(agent, plain_->address("/a"), kCap).ok());
  EXPECT_EQ(plain_->requests("/a"), 3u);
  EXPECT_EQ(plain_->connections(), 1u);
}

TEST_F(HttpServer, AddressesThatAreNotWebAddressesReachNoServer) {
  HttpAgent agent = http_agent(trusting());
  const std::string port = std::to_string(plain_->port());
  // The port is that of a running server, so an attempt to connect would be counted. Curl takes an
  // address without a scheme as http, which means the second and third would reach the server if
  // the client passed them on.
  for (const std::string& address :
       {"ftp://127.0.0.1:" + port + "/page", "127.0.0.1:" + port + "/page", "localhost:" + port + "/page"})
    EXPECT_FALSE(http_get(agent, address, kCap).ok()) << address;
  EXPECT_EQ(plain_->connections(), 0u);
}

}  // namespace
}  // namespace qv
