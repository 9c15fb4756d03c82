#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the web client: scripted routes, optional
// TLS, counts of what it saw. It serves from threads of its own until stopped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"

using SSL_CTX = struct ssl_ctx_st;

namespace qv::testing {

struct Route {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool declare_length = true;                // else the body ends when the connection closes
  std::chrono::milliseconds delay{0};        // before the response head
  std::size_t trickle_bytes_per_second = 0;  // the body a byte at a time; 0 sends it at once
  bool hang = false;                         // take the request and answer nothing until stopped
  std::string redirect_to;                   // a 302 to this address
};

struct TlsFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// A self-signed certificate for IP 127.0.0.1, made with the openssl program in `folder`.
Result<TlsFiles> make_test_certificate(const std::filesystem::path& folder);

class WebServer {
 public:
  // Listens on a port the kernel picks; with `tls`, speaks https only.
  explicit WebServer(const std::optional<TlsFiles>& tls = std::nullopt);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Routes match the request target exactly, else its path without the query.
  void route(const std::string& target, Route route);
  // Paths without a route are files below `folder` ("/" is index.html), answered after `delay`.
  void serve_folder(const std::filesystem::path& folder, std::chrono::milliseconds delay = {});

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https) followed by `target`.
  std::string address(std::string_view target) const;

  std::size_t requests() const;
  std::size_t requests(const std::string& path) const;
  std::size_t connections() const;
  std::size_t most_connections_at_once() const;
  // Requests read and not yet answered at once. Race-free where the connection count is not: a
  // closed connection still counts until its thread sees the close, but a client sees no
  // answer before the count went down.
  std::size_t most_requests_at_once() const;
  std::uint64_t bytes_sent() const { return bytes_sent_; }

  // Ends every connection, hanging ones included; the destructor calls it.
  void stop();

 private:
  void accept_loop();
  void serve(int fd);
  std::optional<Route> find_route(const std::string& target) const;
  bool wait(std::chrono::milliseconds how_long);  // false once stopping

  SSL_CTX* tls_ = nullptr;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::string, Route> routes_;
  std::optional<std::filesystem::path> folder_;
  std::chrono::milliseconds folder_delay_{0};
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::size_t requests_ = 0;
  std::map<std::string, std::size_t> requests_by_path_;
  std::size_t connections_ = 0;
  std::size_t most_at_once_ = 0;
  std::size_t requests_now_ = 0;
  std::size_t most_requests_at_once_ = 0;
  std::atomic<std::uint64_t> bytes_sent_ = 0;
};

}  // namespace qv::testing
