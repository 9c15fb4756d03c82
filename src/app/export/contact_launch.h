#pragma once

// The contact sheet as the window starts it: its pictures, the target file and the job.

#include <filesystem>
#include <optional>
#include <string>

namespace qv {

struct App;
struct FileDialog;

// The pictures among the selection (every item when nothing is selected) in reading order,
// written as a PDF on a worker once the save dialog gave a file. True when the job started
// (the export window closes); a board without pictures, or a cancelled dialog, starts nothing.
bool launch_contact_sheet(App& app);

// The save dialog until it gives a path to write: a picked name without ".pdf" gets it, and
// when that file exists the dialog opens again on it, so its overwrite question is asked.
std::optional<std::filesystem::path> ask_contact_sheet_target(App& app, FileDialog dialog);

// Today as "%Y-%m-%d", local time.
std::string local_date_text();

}  // namespace qv
