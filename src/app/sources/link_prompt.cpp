#include "app/sources/link_prompt.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "web/addresses.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The existing file or folder the text names. Only an absolute path counts: a relative one
// would depend on the program's working folder, and "a.org/x" could name a file there.
std::optional<fs::path> typed_path(std::string_view text) {
  const std::size_t first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view unquoted = text.substr(first, text.find_last_not_of('"') - first + 1);
  std::optional<std::string> decoded = file_address_path(unquoted);
  const fs::path path = decoded ? fs::path(*decoded) : fs::path(unquoted);
  std::error_code error;
  if (!path.is_absolute() || !fs::exists(path, error)) return std::nullopt;
  return path;
}

}  // namespace

void open_link_prompt(App& app, Vec2 canvas_origin, Vec2 screen_point) {
  app.editing.link_prompt = LinkPrompt{
      std::string(), screen_to_board(app.board.view, canvas_origin, screen_point), screen_point, true};
}

void add_from_link_prompt(App& app, Vec2 canvas_origin, LinkPrompt prompt) {
  app.editing.link_prompt.reset();
  const std::string text(trim_white_space(prompt.text));
  // The card lands where the prompt was opened, even when the view has moved since.
  const Vec2 at = board_to_screen(app.board.view, canvas_origin, prompt.board_point);
  if (!text.empty()) {
    if (auto path = typed_path(text)) {
      app.add_cards(canvas_origin, at, file_kinds({std::move(*path)}));
      return;
    }
  }
  if (auto address = guess_web_address(text)) {
    app.add_link_card(canvas_origin, at, std::move(*address));
    return;
  }
  if (text.empty()) return;
  app.show_hint(std::string(tr("That doesn't look like a web address")));
  prompt.focus = true;
  app.editing.link_prompt = std::move(prompt);
}

}  // namespace qv
