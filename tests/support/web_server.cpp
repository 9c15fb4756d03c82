/*
 * Serves scripted answers over loopback HTTP or HTTPS, with one thread accepting and one more for
 * each connection. The acceptor hands a socket to serve(), which reads request heads in turn,
 * counts them, looks up a copy of the route and writes the answer with the route's delays. One
 * mutex guards the routes, the counters and the open descriptors, and is released before anything
 * blocks on a client. Stopping sets a flag under that mutex, wakes whatever sleeps or blocks, then
 * joins the acceptor before the workers.
 */
#include "support/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "platform/process.h"

namespace qv::testing {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kSendChunk = 64 * 1024;

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string folder_content_type(const std::filesystem::path& file) {
  // Keys are lower case because the lookup lowers the extension: "A.JPG" gives image/jpeg. A
  // function-local static is initialised once even when several connection threads arrive
  // together.
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
  };
  const auto found = types.find(ascii_lowered(file.extension().string()));
  return found == types.end() ? "application/octet-stream" : found->second;
}

// One connection's bytes, plain or through TLS.
class Stream {
 public:
  Stream(int fd, SSL* ssl, std::atomic<std::uint64_t>& sent) : fd_(fd), ssl_(ssl), sent_(sent) {}

  // Returns the bytes read, or zero or less at the end or on an error, in both modes. The size is
  // capped at 1 MiB because SSL_read takes an int.
  long read(char* into, std::size_t size) {
    if (ssl_) return SSL_read(ssl_, into, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    return ::recv(fd_, into, size, 0);
  }

  // Sends everything or returns false at the first failure; a short write just moves the view on.
  // The count grows chunk by chunk during a long body, and leaves out what TLS adds.
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kSendChunk);
      const long wrote = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(n))
                              : ::send(fd_, bytes.data(), n, MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      sent_ += static_cast<std::uint64_t>(wrote);
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
  std::atomic<std::uint64_t>& sent_;
};

Route not_found() {
  Route route;
  route.status = 404;
  route.headers.emplace_back("Content-Type", "text/plain");
  route.body = "not found";
  return route;
}

struct Request {
  std::string target;
  bool keep_alive = true;
};

// Reads one request head; none at the end of the stream or on garbage.
std::optional<Request> read_request(Stream& stream, std::string& pending) {
  std::size_t end;
  // A read may end anywhere in a head or bring more than one, so bytes gather in pending until a
  // blank line. The limit is tested before each read, so pending can pass it by at most 4096
  // bytes.
  while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
    if (pending.size() > kMaxHead) return std::nullopt;
    char buffer[4096];
    const long got = stream.read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string head = pending.substr(0, end);
  // What follows the blank line stays in pending as the start of the next request.
  pending.erase(0, end + 4);
  const std::size_t first_space = head.find(' ');
  const std::size_t second_space = head.find(' ', first_space + 1);
  const std::size_t line_end = head.find("\r\n");
  // With no header lines line_end is npos, larger than any position, so "GET / HTTP/1.1" alone
  // still passes.
  if (first_space == std::string::npos || second_space == std::string::npos || second_space > line_end)
    return std::nullopt;
  Request request;
  request.target = head.substr(first_space + 1, second_space - first_space - 1);
  const std::string lower = ascii_lowered(head);
  // HTTP/1.1 keeps the connection unless told to close; any other version gets one answer and a
  // close.
  request.keep_alive = lower.find("connection: close") == std::string::npos &&
                       lower.substr(second_space + 1, line_end - second_space - 1) == "http/1.1";
  return request;
}

}  // namespace

Result<TlsFiles> make_test_certificate(const std::filesystem::path& folder) {
  if (!find_program("openssl"))
    return Error{"the openssl program is missing: install the Debian package openssl (scripts/install-deps)"};
  TlsFiles files{folder / "server-cert.pem", folder / "server-key.pem"};
  // -nodes leaves the key without a passphrase, so the server can load it unattended. The address
  // goes in subjectAltName because clients match IP addresses there.
  auto run =
      run_and_capture({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", files.key.string(), "-out", files.certificate.string(), "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  if (!run) return Error{"openssl: " + run.error().text};
  if (run->exit_code != 0) return Error{"openssl req ended with code " + std::to_string(run->exit_code)};
  return files;
}

WebServer::WebServer(const std::optional<TlsFiles>& tls) {
  // A client that leaves mid-body must not end the test through SIGPIPE (TLS writes with write()).
  std::signal(SIGPIPE, SIG_IGN);
  if (tls) {
    tls_ = SSL_CTX_new(TLS_server_method());
    VERIFY(tls_ != nullptr);
    VERIFY(SSL_CTX_use_certificate_file(tls_, tls->certificate.c_str(), SSL_FILETYPE_PEM) == 1);
    VERIFY(SSL_CTX_use_PrivateKey_file(tls_, tls->key.c_str(), SSL_FILETYPE_PEM) == 1);
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  VERIFY(listener_ >= 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  where.sin_port = 0;
  VERIFY(::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0);
  VERIFY(::listen(listener_, 64) == 0);
  socklen_t length = sizeof where;
  VERIFY(::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) == 0);
  port_ = ntohs(where.sin_port);
  VERIFY(::pipe2(wake_, O_CLOEXEC) == 0);
  // Started last, as the loop uses the listener and the pipe at once, and its workers the TLS
  // context.
  acceptor_ = std::thread([this] { accept_loop(); });
}

WebServer::~WebServer() {
  // The threads use the descriptors and the TLS context, so they must have ended before anything
  // is closed or freed.
  stop();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  if (tls_) SSL_CTX_free(tls_);
}

void WebServer::route(const std::string& target, Route route) {
  std::lock_guard lock(mutex_);
  routes_[target] = std::move(route);
}

void WebServer::serve_folder(const std::filesystem::path& folder, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  folder_delay_ = delay;
}

std::string WebServer::address(std::string_view target) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + std::string(target);
}

std::size_t WebServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t WebServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = requests_by_path_.find(path);
  return found == requests_by_path_.end() ? 0 : found->second;
}

std::size_t WebServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t WebServer::most_requests_at_once() const {
  std::lock_guard lock(mutex_);
  return most_requests_at_once_;
}

std::size_t WebServer::most_connections_at_once() const {
  std::lock_guard lock(mutex_);
  return most_at_once_;
}

void WebServer::stop() {
  {
    // Flag and descriptor list are handled under one lock: a connection is either in the list and
    // shut down here, or comes later and is closed by accept_loop. A second call returns at once.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (int fd : open_fds_)
      ::shutdown(fd, SHUT_RDWR);  // wakes reads and writes that block on it
  }
  stopping_cv_.notify_all();
  // poll waits without a timeout, so a byte in the pipe is what gets the acceptor out.
  const char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  acceptor_.join();
  for (std::thread& worker : workers_)  // no new ones once the acceptor is gone
    worker.join();
}

bool WebServer::wait(std::chrono::milliseconds how_long) {
  std::unique_lock lock(mutex_);
  // wait_for gives the predicate's value, so a stop before or during the wait comes back as false
  // and a full wait as true.
  return !stopping_cv_.wait_for(lock, how_long, [this] { return stopping_; });
}

void WebServer::accept_loop() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    ++connections_;
    most_at_once_ = std::max(most_at_once_, open_fds_.size());
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

std::optional<Route> WebServer::find_route(const std::string& target) const {
  std::lock_guard lock(mutex_);
  // With only "/a" routed, the target "/a?x=2" misses here and matches below by its path. The
  // caller gets a copy, so slow sending happens without the lock.
  if (auto found = routes_.find(target); found != routes_.end()) return found->second;
  const std::string path = target.substr(0, target.find_first_of("?#"));
  if (auto found = routes_.find(path); found != routes_.end()) return found->second;
  if (!folder_) return std::nullopt;
  // min keeps substr within an empty path. A target "//x" leaves "/x", which the path operator
  // would take in place of the folder, hence the check for a leading slash; any ".." refuses the
  // name, even "a..b".
  std::string relative = path == "/" ? "index.html" : path.substr(std::min<std::size_t>(1, path.size()));
  // Nothing above the folder is served.
  if (relative.find("..") != std::string::npos || relative.starts_with('/')) return std::nullopt;
  const std::filesystem::path file = *folder_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Route route;
  route.body.assign(std::istreambuf_iterator<char>(in), {});
  route.headers.emplace_back("Content-Type", folder_content_type(file));
  route.delay = folder_delay_;
  return route;
}

void WebServer::serve(int fd) {
  SSL* ssl = nullptr;
  bool ready = true;
  if (tls_) {
    ssl = SSL_new(tls_);
    ready = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
  }
  Stream stream(fd, ssl, bytes_sent_);
  std::string pending;
  while (ready) {
    const auto request = read_request(stream, pending);
    if (!request) break;
    {
      std::lock_guard lock(mutex_);
      ++requests_;
      ++requests_by_path_[request->target.substr(0, request->target.find_first_of("?#"))];
      most_requests_at_once_ = std::max(most_requests_at_once_, ++requests_now_);
    }
    const auto answered = [this] {
      std::lock_guard lock(mutex_);
      --requests_now_;
    };
    Route route = find_route(request->target).value_or(not_found());
    if (route.hang) {
      wait(std::chrono::hours(24));
      answered();
      break;
    }
    if (route.delay.count() > 0 && !wait(route.delay)) {
      answered();
      break;
    }
    // Must come before the first byte is written: a client could otherwise send its next request
    // while this one still counts.
    answered();
    if (!route.redirect_to.empty()) {
      // A redirect left at the default 200 becomes 302; an explicit status such as 301 stays.
      route.status = route.status == 200 ? 302 : route.status;
      route.headers.emplace_back("Location", route.redirect_to);
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers)
      head += name + ": " + value + "\r\n";
    // Without a declared length only the close marks the body's end, so the connection cannot be
    // kept.
    const bool keep_alive = request->keep_alive && route.declare_length;
    if (route.declare_length) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    if (!keep_alive) head += "Connection: close\r\n";
    head += "\r\n";
    if (!stream.write(head)) break;
    bool sent = true;
    if (route.trickle_bytes_per_second == 0) {
      sent = stream.write(route.body);
    } else {
      // 20 bytes per second gives a gap of 50 ms before each byte, the first included.
      const auto gap = std::chrono::milliseconds(1000 / route.trickle_bytes_per_second);
      for (std::size_t i = 0; sent && i < route.body.size(); ++i)
        sent = wait(gap) && stream.write(std::string_view(route.body).substr(i, 1));
    }
    if (!sent || !keep_alive) break;
  }
  if (ssl) {
    // OpenSSL's closing message may be sent only after a completed handshake.
    if (ready) SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ERR_clear_error();
  // Removed and closed under one lock, so stop() cannot shut down a number the kernel has already
  // given to another file.
  std::lock_guard lock(mutex_);
  open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
  ::close(fd);
}

}  // namespace qv::testing
