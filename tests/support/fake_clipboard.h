#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell/clipboard.h"

namespace qv::testing {

// Keeps every text and picture written; refuses them all while `refuse` is set. Reads give
// `held_picture`, `held_text`, and say `missing` is missing.
class FakeClipboard : public Clipboard {
 public:
  bool set_text(const std::string& text) override {
    if (refuse) return false;
    texts.push_back(text);
    return true;
  }
  Result<std::optional<ClipboardPicture>> picture() override {
    ++picture_reads;
    if (picture_error) return Error{*picture_error};
    return held_picture;
  }
  std::optional<std::string> text() override { return held_text; }
  Result<void> set_picture(const Picture& picture) override {
    if (refuse) return Error{"refused"};
    pictures.push_back(picture);
    return {};
  }
  std::optional<std::string> missing_program() override { return missing; }

  bool refuse = false;
  std::vector<std::string> texts;
  std::vector<Picture> pictures;
  std::optional<ClipboardPicture> held_picture;
  std::optional<std::string> picture_error;
  std::optional<std::string> held_text;
  std::optional<std::string> missing;
  int picture_reads = 0;
};

}  // namespace qv::testing
