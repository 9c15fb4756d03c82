#pragma once

// The one web client of the program: an agent per job, and a GET that reads the whole body
// into memory up to a cap and turns every failure into one short text.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qv {

inline constexpr std::string_view HTTP_USER_AGENT = "QuiverLen/0.5.0";

// Sets up the client's libraries once. Callers that hand fetches to detached workers call it
// first on their own thread: set up on a worker, it could race the process's exit.
void init_web_client();

// Set by the caller, never read from the environment.
struct HttpOptions {
  // One time-out for the whole request, redirects and body included.
  std::chrono::milliseconds timeout{30'000};
  // The schemes fetched, as libcurl lists them; also those followed on redirects unless
  // `redirect_protocols` names others.
  std::string protocols = "http,https";
  // A PEM certificate trusted besides the system's store; empty for none.
  std::filesystem::path trusted_certificate;
  // The schemes redirects may lead to; empty means the same as `protocols`.
  std::string redirect_protocols;
};

struct Fetched {
  std::string body;          // never longer than the cap
  std::string content_type;  // lower case; empty when missing or not plain visible ASCII
  std::string address;       // where the body really came from, after redirects
};

// Owns one connection cache; used by one job on one thread, never shared.
class HttpAgent {
 public:
  struct State;
  explicit HttpAgent(std::unique_ptr<State> state);
  HttpAgent(HttpAgent&&) noexcept;
  HttpAgent& operator=(HttpAgent&&) noexcept;
  ~HttpAgent();

  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

HttpAgent http_agent(const HttpOptions& options = {});

// One GET of an http:// or https:// address (any letter case), used as it stands.
Result<Fetched> http_get(HttpAgent& agent, std::string_view address, std::uint64_t cap);

// How a failed request reads to the user, from what the client reported.
struct HttpFailure {
  int code = 0;           // the libcurl result
  long status = 0;        // the response status, 0 before one arrived
  std::string detail;     // libcurl's own description of this failure, may be empty
  bool over_cap = false;  // the body passed the cap
  std::uint64_t cap = 0;
};
std::string http_failure_text(const HttpFailure& failure);

// A Content-Type value in lower case; empty when it holds a byte that is neither visible ASCII
// nor a tab.
std::string clean_content_type(std::string_view value);

}  // namespace qv
