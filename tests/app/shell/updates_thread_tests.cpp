// The update check against a local server.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/app.h"
#include "app/shell/updates.h"
#include "i18n/i18n.h"
#include "support/env.h"
#include "support/test_app.h"
#include "support/web_server.h"

namespace qv {
namespace {

using testing::Route;
using testing::ScopedEnv;

constexpr const char* kRefused = "the update address must start with https://";

Route answer(std::string body, int status = 200) {
  Route route;
  route.status = status;
  route.body = std::move(body);
  return route;
}

Route redirect(std::string to) {
  Route route;
  route.redirect_to = std::move(to);
  return route;
}

struct UpdateServer : ::testing::Test {
  ScopedEnv proxies[8] = {ScopedEnv("http_proxy"),  ScopedEnv("https_proxy"), ScopedEnv("HTTP_PROXY"),
                          ScopedEnv("HTTPS_PROXY"), ScopedEnv("ALL_PROXY"),   ScopedEnv("all_proxy"),
                          ScopedEnv("NO_PROXY"),    ScopedEnv("no_proxy")};
  testing::WebServer server;

  void SetUp() override {
    for (auto& variable : proxies)
      variable.unset();
    server.route("/newer", answer(R"({"version": "0.6.0", "notes": ["Faster"]})"));
    server.route("/same", answer(R"({"version": "0.5.0"})"));
    server.route("/string", answer(R"("0.6.0")"));
    server.route("/html", answer("<html><body>Hi</body></html>"));
    server.route("/missing", answer("not here", 404));
    server.route("/big", answer(std::string(65'537, ' ')));
    server.route("/to-http", redirect(server.address("/newer")));
    server.route("/sneaky", answer(R"({"version": "\u202e9.9\u001b[0m", "notes": ["a\u200bb\u0007"]})"));
  }
};

TEST_F(UpdateServer, ManifestsAndFailures) {
  const struct {
    const char* path;
    std::optional<std::string> version;
    std::string error;  // the start of it
  } cases[] = {
      {"/newer", "0.6.0", ""},
      {"/same", "0.5.0", ""},
      {"/sneaky", "9.9[0m", ""},
      {"/string", std::nullopt, "unexpected answer: invalid type: string \"0.6.0\", expected struct Latest"},
      {"/html", std::nullopt, "unexpected answer: expected value at line 1 column 1"},
      {"/missing", std::nullopt, "the site answered 404"},
      {"/big", std::nullopt, "the response body is larger than request limit: 65536"},
      {"/to-http", std::nullopt, ""},  // some text of the client's: redirects lead to https only
  };
  for (const auto& c : cases) {
    const Result<Latest> latest = fetch_latest(server.address(c.path));
    if (c.version) {
      ASSERT_TRUE(latest.ok()) << c.path << ": " << latest.error().text;
      EXPECT_EQ(latest->version, *c.version);
    } else {
      ASSERT_FALSE(latest.ok()) << c.path;
      EXPECT_EQ(latest.error().text.rfind(c.error, 0), 0u) << c.path << ": " << latest.error().text;
    }
  }
  EXPECT_EQ(fetch_latest(server.address("/sneaky"))->notes, std::vector<std::string>{"ab"});
  EXPECT_EQ(server.requests("/newer"), 1u);  // the redirect to http was not followed
}

TEST_F(UpdateServer, AddressesOtherThanHttpsAreRefusedBeforeAnyRequest) {
  const std::string port = std::to_string(server.port());
  const std::string addresses[] = {
      "http://0.0.0.0:" + port + "/newer",  // reaches this machine, but is not named as it
      "http://127.1:" + port + "/newer",
      "http://example.com@127.0.0.1:" + port + "/newer",
      "ftp://127.0.0.1:" + port + "/newer",
      "127.0.0.1:" + port + "/newer",
      "http://example.com/quiverlen/latest.json",
      "file:///etc/passwd",
      "--help",
      "",
  };
  for (const std::string& address : addresses) {
    const Result<Latest> latest = fetch_latest(address);
    ASSERT_FALSE(latest.ok()) << address;
    EXPECT_EQ(latest.error().text, kRefused) << address;
  }
  EXPECT_EQ(server.requests(), 0u);
}

TEST(UpdateAddress, FromTheEnvironmentWhenValidText) {
  const std::string builtin = "https://" + std::string(SITE_HOST) + "/quiverlen/latest.json";
  const struct {
    std::optional<std::string> value;
    std::string address;
  } cases[] = {
      {std::nullopt, builtin},
      {"http://127.0.0.1:8000/latest.json", "http://127.0.0.1:8000/latest.json"},
      {"", ""},  // set, so used: the check then refuses it
      {"https://example.com/\xff", builtin},
  };
  ScopedEnv variable("QUIVERLEN_UPDATE_URL");
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("QUIVERLEN_UPDATE_URL", c.value->c_str(), 1);
    else
      variable.unset();
    EXPECT_EQ(update_manifest_address(), c.address) << c.value.value_or("(unset)");
  }
}

struct UpdateCheck : UpdateServer, testing::TestApp {
  ScopedEnv address{"QUIVERLEN_UPDATE_URL"};

  // Runs a manual check of `path` and takes its message as the frame loop does.
  void check(const char* path) {
    address.set(server.address(path));
    app->start_update_check(true);
    ASSERT_TRUE(app->updates.checking);
    for (int i = 0; i < 500; ++i) {
      if (auto message = app->updates.rx.try_recv()) {
        app->take_update_message(std::move(*message));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no answer from the check of " << path;
  }
};

TEST_F(UpdateCheck, TheManifestAtTheConfiguredAddressDecides) {
  check("/newer");
  EXPECT_FALSE(app->updates.checking);
  EXPECT_EQ(app->updates.status->shown(), "Version 0.6.0 is available");
  ASSERT_TRUE(app->updates.latest);
  EXPECT_EQ(app->updates.latest->notes, std::vector<std::string>{"Faster"});

  check("/same");
  EXPECT_EQ(app->updates.status->shown(), "You're up to date (0.5.0)");
  EXPECT_EQ(app->canvas_state.hint->text, "Quiverlen 0.5.0 is the latest version");
  EXPECT_EQ(app->updates.latest->version, "0.6.0");  // an earlier newer version stays

  ::testing::internal::CaptureStderr();
  check("/missing");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quiverlen: update check: the site answered 404\n");
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't check for updates: the site answered 404");
}

}  // namespace
}  // namespace qv
