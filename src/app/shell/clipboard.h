#pragma once

#include <string>

namespace qv {

// The system clipboard as the App writes to it. Implemented by the platform layer, faked in
// tests; never null in the App.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when there is no clipboard or it refused the text.
  virtual bool set_text(const std::string& text) = 0;
};

// No clipboard at all: every write is refused.
class NoClipboard final : public Clipboard {
 public:
  bool set_text(const std::string&) override { return false; }
};

}  // namespace qv
