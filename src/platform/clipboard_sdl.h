#pragma once

#include "app/shell/clipboard.h"

namespace qv {

// Text through SDL's clipboard, which serves X11 and Wayland alike.
class SdlClipboard final : public Clipboard {
 public:
  bool set_text(const std::string& text) override;
};

}  // namespace qv
