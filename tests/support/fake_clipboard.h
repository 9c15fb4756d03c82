#pragma once

#include <string>
#include <vector>

#include "app/shell/clipboard.h"

namespace qv::testing {

// Keeps every text written; refuses them all while `refuse` is set.
class FakeClipboard : public Clipboard {
 public:
  bool set_text(const std::string& text) override {
    if (refuse) return false;
    texts.push_back(text);
    return true;
  }
  bool refuse = false;
  std::vector<std::string> texts;
};

}  // namespace qv::testing
