#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qv::testing {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::filesystem::path& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A manifest address on a loopback port where nothing listens: an update check fails at once
// and no test ever asks the real update server.
inline constexpr const char* CLOSED_UPDATE_ADDRESS = "http://127.0.0.1:1/quiverlen/latest.json";

// Points HOME and the XDG folders (config, data, cache, state) into `root`, and update checks at
// CLOSED_UPDATE_ADDRESS, for the life of the object.
class UserFoldersAt {
 public:
  explicit UserFoldersAt(const std::filesystem::path& root) {
    home_.set(root / "home");
    config_.set(root / "config");
    data_.set(root / "data");
    cache_.set(root / "cache");
    state_.set(root / "state");
    update_address_.set(CLOSED_UPDATE_ADDRESS);
  }

 private:
  ScopedEnv update_address_{"QUIVERLEN_UPDATE_URL"};
  ScopedEnv home_{"HOME"};
  ScopedEnv config_{"XDG_CONFIG_HOME"};
  ScopedEnv data_{"XDG_DATA_HOME"};
  ScopedEnv cache_{"XDG_CACHE_HOME"};
  ScopedEnv state_{"XDG_STATE_HOME"};
};

// No proxy of the machine for the life of the object: the web client must speak to the tests'
// loopback servers itself.
class NoProxies {
 public:
  NoProxies() {
    for (auto& variable : variables_)
      variable.unset();
  }

 private:
  ScopedEnv variables_[8] = {ScopedEnv("http_proxy"),  ScopedEnv("https_proxy"), ScopedEnv("HTTP_PROXY"),
                             ScopedEnv("HTTPS_PROXY"), ScopedEnv("ALL_PROXY"),   ScopedEnv("all_proxy"),
                             ScopedEnv("NO_PROXY"),    ScopedEnv("no_proxy")};
};

}  // namespace qv::testing
