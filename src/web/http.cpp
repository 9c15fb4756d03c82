#include "web/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

#include "base/shared_library.h"
#include "base/text.h"

namespace qv {

namespace {

// The libcurl calls the client makes, from the library opened at the first request.
struct Curl {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* curl) = nullptr;
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
  void (*easy_cleanup)(CURL* curl) = nullptr;
  const char* (*easy_strerror)(CURLcode code) = nullptr;
};

// Null when libcurl cannot be opened. Never closed nor cleaned up: detached workers may still be
// inside a request at exit.
const Curl* curl_library() {
  static const Curl* const loaded = []() -> const Curl* {
    void* library = dlopen(QV_CURL_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Curl curl;
    if (!find_function(library, curl.global_init, "curl_global_init") ||
        !find_function(library, curl.easy_init, "curl_easy_init") ||
        !find_function(library, curl.easy_setopt, "curl_easy_setopt") ||
        !find_function(library, curl.easy_perform, "curl_easy_perform") ||
        !find_function(library, curl.easy_getinfo, "curl_easy_getinfo") ||
        !find_function(library, curl.easy_cleanup, "curl_easy_cleanup") ||
        !find_function(library, curl.easy_strerror, "curl_easy_strerror"))
      return nullptr;
    VERIFY(curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
    return &curl;
  }();
  return loaded;
}

}  // namespace

void init_web_client() {
  static_cast<void>(curl_library());
}

namespace {

constexpr long kMaxRedirects = 10;  // libcurl follows none unless told, then without limit

std::string one_line(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r'))
    out.pop_back();
  return out;
}

}  // namespace

struct HttpAgent::State {
  CURL* curl = nullptr;
  std::string setup_error;  // why the agent cannot fetch; empty when it can
  char error[CURL_ERROR_SIZE] = {};
  // The request under way.
  std::string body;
  std::uint64_t cap = 0;
  bool reserved = false;
  bool over_cap = false;
  bool out_of_memory = false;

  ~State() {
    if (curl) curl_library()->easy_cleanup(curl);
  }
};

HttpAgent::HttpAgent(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpAgent::HttpAgent(HttpAgent&&) noexcept = default;
HttpAgent& HttpAgent::operator=(HttpAgent&&) noexcept = default;
HttpAgent::~HttpAgent() = default;

namespace {

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<HttpAgent::State*>(user);
  const std::size_t length = size * count;
  // The body never passes the cap, so what is left of it cannot underflow.
  if (length > s.cap - s.body.size()) {
    s.over_cap = true;
    return 0;
  }
  try {
    if (!s.reserved) {
      s.reserved = true;
      curl_off_t declared = -1;
      curl_library()->easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      if (declared > 0) s.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, s.cap)));
    }
    s.body.append(data, length);
  } catch (const std::bad_alloc&) {
    s.out_of_memory = true;
    return 0;
  }
  return length;
}

// Each response of a redirect chain starts with its status line; only the last one's body counts.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<HttpAgent::State*>(user);
  const std::size_t length = size * count;
  if (std::string_view(data, length).starts_with("HTTP/")) s.body.clear();
  return length;
}

template <class T>
void set(CURL* curl, CURLoption option, T value) {
  // An option this libcurl refuses (a wrong protocol list, a missing feature) is a build fault.
  VERIFY(curl_library()->easy_setopt(curl, option, value) == CURLE_OK);
}

}  // namespace

HttpAgent http_agent(const HttpOptions& options) {
  const Curl* library = curl_library();
  auto state = std::make_unique<HttpAgent::State>();
  HttpAgent::State& s = *state;
  s.curl = library ? library->easy_init() : nullptr;
  if (!s.curl) {
    s.setup_error = "the web client could not start";
    return HttpAgent(std::move(state));
  }
  CURL* curl = s.curl;
  set(curl, CURLOPT_NOSIGNAL, 1L);
  set(curl, CURLOPT_ERRORBUFFER, s.error);
  set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  set(curl, CURLOPT_USERAGENT, std::string(HTTP_USER_AGENT).c_str());
  // Without these, a page or a board from elsewhere could make us read file:, smb: and more.
  set(curl, CURLOPT_PROTOCOLS_STR, options.protocols.c_str());
  const std::string& redirects =
      options.redirect_protocols.empty() ? options.protocols : options.redirect_protocols;
  set(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
  set(curl, CURLOPT_FOLLOWLOCATION, 1L);
  set(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  set(curl, CURLOPT_FAILONERROR, 1L);  // an error status is answered without reading its page
  set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  set(curl, CURLOPT_WRITEFUNCTION, on_body);
  set(curl, CURLOPT_WRITEDATA, &s);
  set(curl, CURLOPT_HEADERFUNCTION, on_header);
  set(curl, CURLOPT_HEADERDATA, &s);
  if (!options.trusted_certificate.empty()) {
    std::ifstream in(options.trusted_certificate, std::ios::binary);
    std::string pem(std::istreambuf_iterator<char>(in), {});
    if (pem.empty()) {
      s.setup_error = "can't read the certificate " + options.trusted_certificate.string();
    } else {
      // A blob is trusted in addition to the system's store, which libcurl still loads.
      curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
      set(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
  }
  return HttpAgent(std::move(state));
}

Result<Fetched> http_get(HttpAgent& agent, std::string_view address, std::uint64_t cap) {
  // libcurl would guess a scheme for a bare host, and a C string ends at a NUL.
  if ((!starts_with_ignoring_ascii_case(address, "http://") &&
       !starts_with_ignoring_ascii_case(address, "https://")) ||
      address.find('\0') != std::string_view::npos)
    return Error{"only http:// and https:// addresses can be fetched"};
  HttpAgent::State& s = agent.state();
  if (!s.setup_error.empty()) return Error{s.setup_error};

  s.body = std::string();
  s.cap = cap;
  s.reserved = false;
  s.over_cap = false;
  s.out_of_memory = false;
  s.error[0] = '\0';
  const std::string url(address);
  set(s.curl, CURLOPT_URL, url.c_str());
  // A declared length over the cap fails before any of the body is read; 0 would mean no limit.
  const auto declared_limit =
      static_cast<curl_off_t>(std::min<std::uint64_t>(cap, std::numeric_limits<curl_off_t>::max()));
  set(s.curl, CURLOPT_MAXFILESIZE_LARGE, std::max<curl_off_t>(declared_limit, 1));

  const Curl& curl = *curl_library();
  const CURLcode code = curl.easy_perform(s.curl);
  if (code != CURLE_OK || s.over_cap) {
    HttpFailure failure{static_cast<int>(code), 0, s.error, s.over_cap, cap};
    curl.easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &failure.status);
    if (s.out_of_memory) failure.detail = "not enough memory for the response";
    s.body = std::string();
    return Error{http_failure_text(failure)};
  }
  Fetched fetched;
  char* content_type = nullptr;
  if (curl.easy_getinfo(s.curl, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
    fetched.content_type = clean_content_type(content_type);
  char* effective = nullptr;
  if (curl.easy_getinfo(s.curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    fetched.address = effective;
  else
    fetched.address = url;
  fetched.body = std::move(s.body);
  s.body = std::string();
  return fetched;
}

std::string http_failure_text(const HttpFailure& failure) {
  // The status comes first: an error page's declared length may be what stopped libcurl.
  if (failure.status >= 400 &&
      (failure.code == CURLE_HTTP_RETURNED_ERROR || failure.code == CURLE_FILESIZE_EXCEEDED))
    return "the site answered " + std::to_string(failure.status);
  if (failure.over_cap || failure.code == CURLE_FILESIZE_EXCEEDED)
    return "the response body is larger than request limit: " + std::to_string(failure.cap);
  switch (failure.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "couldn't reach that site (offline?)";
    case CURLE_SSL_CACERT_BADFILE:
      return "the system's certificate store is missing (install ca-certificates)";
    default:
      break;
  }
  const std::string detail = one_line(failure.detail);
  if (!detail.empty()) return detail;
  const Curl* library = curl_library();
  if (library == nullptr) return "the web client could not start";
  return library->easy_strerror(static_cast<CURLcode>(failure.code));
}

std::string clean_content_type(std::string_view value) {
  const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
  return plain ? ascii_lowered(value) : std::string();
}

}  // namespace qv
