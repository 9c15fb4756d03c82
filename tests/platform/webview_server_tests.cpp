// The grabber's server in the web view module, over a real socket; no display is needed.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "frames/frames.h"
#include "frames/helper_window.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::write_file;

const WebViewModule* module() {
  // Loaded on the first call and kept for the whole run. The handle is never closed, because the
  // table returned by the entry function belongs to the module. A failed load or a missing entry
  // gives null, which SetUp reports.
  static const WebViewModule* loaded = [] {
    void* handle = ::dlopen(QUIVERLEN_WEBVIEW_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return static_cast<const WebViewModule*>(nullptr);
    auto entry = reinterpret_cast<WebViewModuleEntry>(::dlsym(handle, WEBVIEW_MODULE_ENTRY));
    return entry ? entry() : nullptr;
  }();
  return loaded;
}

struct Reply {
  // Stays 0 if the connection fails or no complete head arrives.
  int status = 0;
  std::string head;
  std::string body;
};

// One request on a fresh connection; the reply read to the end.
Reply ask(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Reply reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return reply;
  }
  (void)!::write(fd, request.data(), request.size());
  std::string all;
  char buffer[65536];
  // Reads until the server closes the connection, which is why request() sends "Connection:
  // close"; a connection kept open would block here.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    all.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const auto end = all.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  reply.head = all.substr(0, end);
  reply.body = all.substr(end + 4);
  // "HTTP/1.1 " takes nine characters, so the three digits of the status start at index 9.
  reply.status = std::stoi(reply.head.substr(9, 3));
  return reply;
}

// Each header in extra must bring its own \r\n, since the last one added here is the empty line
// that ends the head.
std::string request(const std::string& method, const std::string& path, const std::string& extra = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

class GrabberServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module(), nullptr) << dlerror();
    // The bytes repeat every 251, so data from a wrong offset shows up: byte 0 is 0, while byte
    // 5000000 is 5000000 * 7 % 251 = 58.
    std::string content(10 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
      content[i] = static_cast<char>(i * 7 % 251);
    write_file(video, content);
    video_bytes = content;
    setup.token = new_grabber_token();
    setup.video = video.string();
    // The callback uses the fixture's members, so TearDown stops the server before they are
    // destroyed.
    setup.serve = [this](const GrabberRequest& r) {
      return serve_grabber_request(video, "<p>page</p>", setup.token, r);
    };
    std::string base;
    server = module()->start_server(setup, &base);
    ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;
    port = std::stoi(base.substr(17));
    path = "/" + setup.token + "/";
  }
  void TearDown() override {
    // TearDown also runs when an assertion ended SetUp early, and then there may be no server to
    // stop.
    if (server) module()->stop_server(server);
  }

  TempDir dir;
  fs::path video = dir / "clip.webm";
  std::string video_bytes;
  GrabberWindowSetup setup;
  void* server = nullptr;
  int port = 0;
  std::string path;
};

TEST_F(GrabberServer, StreamsTheWholeVideoWithoutRange) {
  const Reply reply = ask(port, request("GET", path + "video"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.head.find("Content-Length: 10485760"), std::string::npos) << reply.head;
  EXPECT_NE(reply.head.find("Accept-Ranges: bytes"), std::string::npos);
  // Compared inside EXPECT_TRUE so that a failure prints the size and not two 10 MiB strings.
  EXPECT_TRUE(reply.body == video_bytes) << reply.body.size();
}

TEST_F(GrabberServer, AnswersRangesFromTheirPlace) {
  // An open range is answered with at most 4 MiB: 5000000 + 4194304 - 1 = 9194303 is the last byte
  // sent, and the client has to ask again for the rest.
  const Reply reply = ask(port, request("GET", path + "video", "Range: bytes=5000000-\r\n"));
  EXPECT_EQ(reply.status, 206);
  EXPECT_NE(reply.head.find("Content-Range: bytes 5000000-9194303/10485760"), std::string::npos)
      << reply.head;
  EXPECT_TRUE(reply.body == video_bytes.substr(5000000, 4194304)) << reply.body.size();
}

TEST_F(GrabberServer, PageHeadAndRefusals) {
  const Reply page = ask(port, request("GET", path));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>page</p>");
  EXPECT_NE(page.head.find("Content-Security-Policy:"), std::string::npos);

  // "bytes=-100" means the last 100 bytes. HEAD announces their length but sends none of them.
  const Reply head = ask(port, request("HEAD", path + "video", "Range: bytes=-100\r\n"));
  EXPECT_EQ(head.status, 206);
  EXPECT_NE(head.head.find("Content-Length: 100"), std::string::npos) << head.head;
  EXPECT_TRUE(head.body.empty());

  // Without the token even a known name is a plain 404; a wrong method is only told apart, as 405,
  // below the token's path.
  EXPECT_EQ(ask(port, request("GET", "/video")).status, 404);
  EXPECT_EQ(ask(port, request("GET", "/")).status, 404);
  EXPECT_EQ(ask(port, request("POST", path + "video", "Content-Length: 0\r\n")).status, 405);
}

}  // namespace
}  // namespace qv
