/*
 * Copies text by passing it to SDL, whose zero return means success.
 */
#include "platform/clipboard_sdl.h"

#include <SDL.h>

namespace qv {

bool SdlClipboard::set_text(const std::string& text) {
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace qv
