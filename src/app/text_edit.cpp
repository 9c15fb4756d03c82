/*
 * Ends a text edit by resetting text_edit and edit_before together.
 */
#include "app/app.h"

namespace qv {

void App::commit_text_edit() {
  text_edit.reset();
  edit_before.reset();
}

}  // namespace qv
