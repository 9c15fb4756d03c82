#include "app/shell/app.h"

namespace qv {

void App::commit_text_edit() {
  editing.text_edit.reset();
  editing.edit_before.reset();
}

void App::start_new_item_edit(std::uint64_t id) {
  commit_text_edit();
  editing.text_edit = id;
  editing.editor_focus_request = true;
}

}  // namespace qv
