/*
 * Renders a PDF by running a separate program that leaves its pages as files in a fresh private
 * folder, then reads them back. The command is the one last set here, or else the path of the
 * running executable. The folder lasts only as long as the render call, so the answer is read
 * before that returns. An answer that can be read wins over how the helper ended; otherwise the
 * timeout or exit code goes to stderr and the caller gets one general reason.
 */
#include "platform/pdf_helper.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "base/shared_library.h"
#include "i18n/i18n.h"
#include "pdf/page_files.h"
#include "platform/private_folder.h"
#include "platform/process.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::mutex command_lock;

std::vector<std::string>& chosen_command() {
  static std::vector<std::string> command;
  return command;
}

// The board window's language, so the helper's reasons read in it.
std::string language_code() {
  // Entry 0 of the table is passed over: language n takes entry n + 1, and a value above CATALAN
  // falls back to entry 1, that of language 0.
  const std::uint8_t language = current_language();
  return std::string(LANGUAGE_CODES[language <= CATALAN ? language + 1u : 1u]);
}

}  // namespace

Result<PdfHelper> system_pdf_helper() {
  PdfHelper helper;
  {
    // Copied under the lock, so a command set meanwhile on another thread cannot change this
    // helper.
    const std::lock_guard lock(command_lock);
    helper.command = chosen_command();
  }
  if (helper.command.empty()) {
    auto exe = running_executable();
    if (!exe) return std::move(exe).error();
    helper.command = {exe->string()};
  }
  helper.temp_root = temporary_root();
  return helper;
}

void use_pdf_helper_command(std::vector<std::string> command) {
  const std::lock_guard lock(command_lock);
  chosen_command() = std::move(command);
}

Result<PdfPages> render_pdf_in_helper(const fs::path& pdf, const PdfHelper& helper) {
  VERIFY(!helper.command.empty());
  const PrivateFolder folder(helper.temp_root, "quiverlen-pdf-");
  if (folder.path().empty()) return Error{"cannot make a temporary folder in " + helper.temp_root.string()};
  std::vector<std::string> argv = helper.command;
  argv.insert(argv.end(), {PDF_HELPER_SWITCH, pdf.string(), folder.path().string(), language_code()});
  auto run = run_with_time_limit(argv, helper.seconds);
  if (!run) return std::move(run).error();
  // A whole answer counts even from a helper that failed on its way out.
  auto answer = read_pdf_answer(folder.path());
  if (answer) return std::move(*answer);
  if (run->timed_out)
    std::fprintf(stderr, "quiverlen: PDF helper: %s was stopped after %g s\n", pdf.c_str(), helper.seconds);
  else
    std::fprintf(stderr, "quiverlen: PDF helper: %s: %s (exit code %d)\n", pdf.c_str(),
                 answer.error().text.c_str(), run->exit_code);
  return Error{std::string(tr("the PDF couldn't be read in time"))};
}

Result<PdfPages> render_pdf_in_helper(const fs::path& pdf) {
  auto helper = system_pdf_helper();
  if (!helper) return std::move(helper).error();
  return render_pdf_in_helper(pdf, *helper);
}

}  // namespace qv
