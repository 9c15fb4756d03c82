#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "codec/picture.h"
#include "i18n/i18n.h"

namespace qv {

// A picture as the clipboard gave it. `rgba` may hold fewer than width × height × 4 bytes
// (none at all when the size is over the decoding budget): the reader checks before use.
struct ClipboardPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The system clipboard as the App reads and writes it. Implemented by the platform layer,
// faked in tests; never null in the App. Every call runs on the UI thread and may wait a few
// seconds at most; `picture` also runs on the snip's worker while a snip runs.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when there is no clipboard or it refused the text.
  virtual bool set_text(const std::string& text) = 0;
  // The picture on the clipboard; none when it holds none; an error when one is there but
  // cannot be read.
  virtual Result<std::optional<ClipboardPicture>> picture() { return std::optional<ClipboardPicture>(); }
  // A copied list of files as one path a line, else the clipboard's text; none without either.
  virtual std::optional<std::string> text() { return std::nullopt; }
  virtual Result<void> set_picture(const Picture&) { return Error{std::string(tr("no clipboard"))}; }
  // What to install when the program that carries pictures and file lists is missing.
  virtual std::optional<std::string> missing_program() { return std::nullopt; }
};

// No clipboard at all: nothing is read and every write is refused.
class NoClipboard final : public Clipboard {
 public:
  bool set_text(const std::string&) override { return false; }
};

}  // namespace qv
