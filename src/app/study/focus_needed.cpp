// Stand-ins until the focus view, gesture practice and the surprise picture are built.

#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/study/study.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

void not_here(App& app) {
  app.show_hint(std::string(tr("This isn't in this version yet")));
}

}  // namespace

void enter_focus(App& app, Vec2, std::optional<Vec2>) {
  not_here(app);
}

void surprise_me(App& app) {
  not_here(app);
}

void start_gesture_practice(App& app) {
  not_here(app);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(const App& app) {
  const auto ids = selected_image_ids(app.board.items, app.editing.selection);
  if (ids.size() != 2) return std::nullopt;
  return std::pair(ids[0], ids[1]);
}

}  // namespace qv
