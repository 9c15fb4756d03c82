// The update check against a local server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/update_dialog.h"
#include "app/shell/update_files.h"
#include "app/shell/updates.h"
#include "i18n/i18n.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_installer.h"
#include "support/temp_dir.h"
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
    // The proxy variables go before the first request, because an HTTP client that honours them
    // would send the requests to a proxy instead of this server.
    for (auto& variable : proxies)
      variable.unset();
    server.route("/newer", answer(R"({"version": "0.6.0", "notes": ["Faster"]})"));
    server.route("/same", answer(R"({"version": "0.5.0"})"));
    server.route("/string", answer(R"("0.6.0")"));
    server.route("/html", answer("<html><body>Hi</body></html>"));
    server.route("/missing", answer("not here", 404));
    // One byte over the limit of 65536 named in the expected error.
    server.route("/big", answer(std::string(65'537, ' ')));
    // The target answers when it is asked directly, so a failure on this route comes from the
    // redirect alone.
    server.route("/to-http", redirect(server.address("/newer")));
    // The raw string leaves the escapes to the JSON parser. Once parsed, the version holds a
    // right-to-left override and an ESC, and the note a zero-width space and a BEL; the tests
    // expect these to be dropped and the visible [0m to be kept.
    server.route("/sneaky", answer(R"({"version": "\u202e9.9\u001b[0m", "notes": ["a\u200bb\u0007"]})"));
  }
};

TEST_F(UpdateServer, ManifestsAndFailures) {
  // Cases with a version must succeed; the others must fail with a text that begins with error. An
  // empty error matches any text, so the redirect case asks only for a failure.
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
  // The first case made this one request. Following the redirect from /to-http would make it two.
  EXPECT_EQ(server.requests("/newer"), 1u);  // the redirect to http was not followed
}

TEST_F(UpdateServer, AddressesOtherThanHttpsAreRefusedBeforeAnyRequest) {
  const std::string port = std::to_string(server.port());
  // The first five carry the port of the running server, so a request wrongly sent to it would
  // show in its count. They cover an unspecified address, a short form of the loopback address, a
  // host name placed in the user part before the @, another scheme and no scheme at all.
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
  // Unset and empty differ: unset gives the built-in address, while an empty value is returned as
  // it is. A value that is not valid UTF-8, here one with a lone 0xFF byte, falls back to the
  // built-in address.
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

// UpdateServer is the first base, so it is built before the app and destroyed after it: the server
// is still there while the app goes away.
struct UpdateCheck : UpdateServer, testing::TestApp {
  ScopedEnv address{"QUIVERLEN_UPDATE_URL"};

  // Runs a manual check of `path` and takes its message as the frame loop does.
  void check(const char* path) {
    address.set(server.address(path));
    app->start_update_check(true);
    ASSERT_TRUE(app->updates.checking);
    // start_update_check returns before the answer is there, so the channel is polled. With 500
    // tries and 10 ms between them the test gives up after about five seconds instead of hanging.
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
  // A manual check that fails tells the user in a hint as well as on stderr; an automatic one
  // leaves the hint alone.
  check("/missing");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quiverlen: update check: the site answered 404\n");
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't check for updates: the site answered 404");
}

// Just enough of a Debian package for the download's look at it.
const std::string kPackage = "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";

// download_installer is called directly here, without an App, so its result comes back to the test
// itself and the folder can be listed straight after.
struct UpdateDownload : UpdateServer {
  testing::TempDir folder;
  testing::FakeInstaller installer;

  void SetUp() override {
    UpdateServer::SetUp();
    server.route("/quiverlen.deb", answer(kPackage));
    server.route("/quiverlen.deb.sig", answer("a signature"));
    // This package has good content but no signature route, so it fails at its second request.
    // /page.deb below does have a signature, so its failure can come only from its content.
    server.route("/unsigned.deb", answer(kPackage));
    server.route("/page.deb", answer("<!doctype html><html><body>Get Quiverlen</body></html>"));
    server.route("/page.deb.sig", answer("a signature"));
  }

  // Without a path linux_package stays unset, as in the manifest of a version that has no package
  // for Linux.
  Latest manifest(std::optional<std::string> path, std::string version = "9.9.9") {
    Latest latest;
    latest.version = std::move(version);
    if (path) latest.linux_package = server.address(*path);
    return latest;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before a test compares them.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(UpdateDownload, ThePackageAndItsSignatureAreSavedAndChecked) {
  auto saved = download_installer(manifest("/quiverlen.deb"), folder.path(), installer);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(*saved, folder / "quiverlen_9.9.9_amd64.deb");
  EXPECT_EQ(testing::read_file(*saved), kPackage);
  EXPECT_EQ(testing::read_file(folder / "quiverlen_9.9.9_amd64.deb.sig"), "a signature");
  // The check is given the paths of both saved files and the version that the manifest named.
  ASSERT_EQ(installer.checks.size(), 1u);
  EXPECT_EQ(installer.checks[0].package, *saved);
  EXPECT_EQ(installer.checks[0].signature, folder / "quiverlen_9.9.9_amd64.deb.sig");
  EXPECT_EQ(installer.checks[0].version, "9.9.9");

  // A version that would name a folder gives one file in the folder itself.
  saved = download_installer(manifest("/quiverlen.deb", "1.0/beta"), folder.path(), installer);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(saved->parent_path(), folder.path());
  EXPECT_EQ(files(),
            (std::vector<std::string>{"quiverlen_1.0_beta_amd64.deb", "quiverlen_1.0_beta_amd64.deb.sig",
                                      "quiverlen_9.9.9_amd64.deb", "quiverlen_9.9.9_amd64.deb.sig"}));
}

TEST_F(UpdateDownload, FailuresSaveNothing) {
  // Which error wins shows the order of the steps: the package is fetched, its content looked at,
  // its signature fetched, and then the installer's check runs. The folder must end up empty even
  // in the last case, where both downloads succeeded.
  const struct {
    std::optional<std::string> path;
    std::optional<std::string> check_error;
    std::string error;
  } cases[] = {
      {std::nullopt, std::nullopt, "no installer for this version"},
      {"/page.deb", std::nullopt, "the download wasn't an installer"},
      {"/missing.deb", std::nullopt, "the site answered 404"},
      {"/unsigned.deb", std::nullopt, "couldn't get its signature: the site answered 404"},
      {"/quiverlen.deb", "the download isn't signed by Quiverlen's maker",
       "the download isn't signed by Quiverlen's maker"},
  };
  for (const auto& c : cases) {
    installer.check_error = c.check_error;
    auto saved = download_installer(manifest(c.path), folder.path(), installer);
    ASSERT_FALSE(saved.ok()) << c.path.value_or("(none)");
    EXPECT_EQ(saved.error().text, c.error);
    EXPECT_TRUE(files().empty()) << c.path.value_or("(none)");
  }
  Latest elsewhere = manifest(std::nullopt);
  elsewhere.linux_package = "http://example.com/quiverlen.deb";
  EXPECT_EQ(download_installer(elsewhere, folder.path(), installer).error().text, kRefused);
  // /unsigned.deb and /quiverlen.deb take two requests each, /page.deb and /missing.deb one each,
  // and the case without a path none: 2 + 2 + 1 + 1 = 6. Asking for the signature of /page.deb
  // before looking at its content would give 7.
  EXPECT_EQ(server.requests(), 6u);  // none for the refused address
}

// The installer is shared: the app uses it to check and start the package, and the test reads the
// recorded starts from the same object.
struct UpdateNow : UpdateServer, testing::TestApp {
  std::shared_ptr<testing::FakeInstaller> installer = std::make_shared<testing::FakeInstaller>();
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  void SetUp() override {
    UpdateServer::SetUp();
    server.route("/quiverlen.deb", answer(kPackage));
    server.route("/quiverlen.deb.sig", answer("a signature"));
    app->updates.installer = installer;
    app->desktop = desktop;
  }

  void click_update_now(const char* path) {
    Latest latest;
    latest.version = "9.9.9";
    latest.linux_package = server.address(path);
    app->updates.latest = latest;
    // The click goes through the dialog's own handler, and the download begins from there.
    // installing has to be true as soon as the handler returns, before any message is taken.
    take_update_dialog_clicks(*app, latest, {.primary = true});
    ASSERT_TRUE(app->updates.installing);  // the spinner shows
    for (int i = 0; i < 500; ++i) {
      if (auto message = app->updates.rx.try_recv()) {
        app->take_update_message(std::move(*message));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no answer from the download of " << path;
  }
};

TEST_F(UpdateNow, DownloadsIntoThePrivateFolderAndStartsTheInstaller) {
  click_update_now("/quiverlen.deb");
  EXPECT_FALSE(app->updates.installing);
  const auto folder = update_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, dir / "cache" / "quiverlen" / "updates");
  // perms::all masks the nine read, write and execute bits and leaves out the set-id and sticky
  // bits. What remains must be 0700: full access for the owner and none for anyone else.
  EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  ASSERT_EQ(installer->starts.size(), 1u);
  EXPECT_EQ(installer->starts[0].first, *folder / "quiverlen_9.9.9_amd64.deb");
  EXPECT_EQ(installer->starts[0].second, app->store.path);
  EXPECT_TRUE(desktop->addresses.empty());
  EXPECT_TRUE(app->updates.close_requested);
  // The package waits for the installer: a start-up meanwhile leaves it.
  remove_old_executables();
  EXPECT_TRUE(std::filesystem::exists(*folder / "quiverlen_9.9.9_amd64.deb"));
}

TEST_F(UpdateNow, AFailedDownloadOpensTheDownloadPage) {
  ::testing::internal::CaptureStderr();
  click_update_now("/missing.deb");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quiverlen: update: the site answered 404\n");
  EXPECT_EQ(testing::hint_text(*app),
            "Update failed: the site answered 404. Opening the download page instead.");
  EXPECT_EQ(desktop->addresses, std::vector<std::string>{download_page_address()});
  // The failure comes before there is a package, so the installer is not started and no close is
  // requested.
  EXPECT_TRUE(installer->starts.empty());
  EXPECT_FALSE(app->updates.close_requested);
}

}  // namespace
}  // namespace qv
