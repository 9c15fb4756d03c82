/*
 * A contact sheet starts on the UI thread, which gathers the items, asks for a target file and
 * reads the settings, and then a worker writes the PDF from its own copies. The outcome, a path or
 * an error text, travels back through the app's export channel, followed by a repaint request. The
 * `exporting` flag is shared with the PNG export and keeps a second job from starting.
 */
#include "app/export/contact_launch.h"

#include <ctime>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/shell/app.h"
#include "app/study/study.h"
#include "base/jobs.h"
#include "contact/contact_sheet.h"
#include "i18n/i18n.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

std::string local_date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, unlike localtime, whose shared result another
  // thread could overwrite.
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, length);
}

std::optional<fs::path> ask_contact_sheet_target(App& app, FileDialog dialog) {
  for (;;) {
    std::optional<fs::path> chosen = app.desktop->save_file(dialog);
    if (!chosen) {
      if (auto why = app.desktop->take_error()) app.show_hint(std::move(*why));  // no dialog program
      return std::nullopt;
    }
    fs::path target = contact_sheet_target(*chosen);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose destination is gone still counts as
    // an existing name and the dialog asks about it. Picking "sheet" when "sheet.pdf" exists
    // reopens the dialog on "sheet.pdf"; accepting that name unchanged ends the loop.
    if (target == *chosen || !fs::exists(fs::symlink_status(target, ec))) return target;
    // The dialog asked about replacing the name picked, not this one: it asks now.
    dialog.start_folder = target.parent_path();
    dialog.file_name = target.filename().string();
  }
}

bool launch_contact_sheet(App& app) {
  if (app.export_state.exporting) return false;
  std::unordered_set<std::uint64_t> keep = app.editing.selection;
  if (keep.empty()) {
    for (const Item& item : app.board.items)
      keep.insert(item.id);
  }
  std::vector<Item> items = collect_selected_items(reading_order(app.board.items), keep, app.board.items);
  if (items.empty()) {
    app.show_hint(std::string(tr("Select some pictures for the contact sheet")));
    return false;
  }
  std::string title = display_name(app.store.path);
  FileDialog dialog;
  dialog.title = tr("Save contact sheet");
  dialog.start_folder = app.board.export_dir ? *app.board.export_dir : app.store.path / "exports";
  dialog.file_name = title + ".pdf";
  dialog.filters.push_back(FileFilter{"PDF", {"pdf"}});
  std::optional<fs::path> target = ask_contact_sheet_target(app, std::move(dialog));
  if (!target) return false;
  fs::path images = app.store.path / "images";
  // The locale is read here, on the UI thread, where the environment is changed.
  const Paper paper = resolve_paper(app.board.contact.paper);
  const std::uint32_t columns = app.board.contact.columns;
  // Set only after the dialog gave a target, so a cancelled dialog leaves exports available, and
  // before the job is queued, so the next launch already sees it.
  app.export_state.exporting = true;
  app.show_hint(std::string(tr("Making the contact sheet…")));
  // The job captures values and never `app`, so the board can be edited while the sheet is being
  // written without changing it or racing with it.
  start_job(
      cpu_pool(), app.export_tx,
      [images = std::move(images), items = std::move(items), title = std::move(title),
       date = local_date_text(), columns, paper, target = std::move(*target)] {
        Result<std::uint64_t> pages = write_contact_sheet(images, items, title, date, columns, paper, target);
        if (!pages) return ExportResult{std::move(pages).error().text};
        return ExportResult{target};
      },
      [](std::string error) { return ExportResult{std::move(error)}; },
      [repaint = app.repainter] { repaint->request_repaint(); });
  app.export_state.export_open = false;
  return true;
}

}  // namespace qv
