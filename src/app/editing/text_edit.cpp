#include "app/shell/app.h"

namespace qv {

void App::commit_text_edit() {
  text_edit.reset();
  edit_before.reset();
}

void App::start_new_item_edit(std::uint64_t id) {
  commit_text_edit();
  text_edit = id;
  editor_focus_request = true;
}

}  // namespace qv
