/*
 * Sorts paths the user handed in by what the files contain and gathers pictures from folders. The
 * picture and PDF tests read only the first bytes, through links, and a file that cannot be read
 * counts as neither. The folder walk and the splits build on these tests; reading whole files for
 * adding is a separate step.
 */
#include "app/editing/drops.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

struct Signature {
  std::string_view bytes;
  std::string_view mask;  // empty: every byte compared as it is
};

using namespace std::string_view_literals;

// Tried in this order; a zero mask byte accepts any value.
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1a\n"sv, {}},
    Signature{"\xff\xd8\xff"sv, {}},
    Signature{"GIF89a"sv, {}},
    Signature{"GIF87a"sv, {}},
    Signature{"RIFF\0\0\0\0WEBP"sv, "\xff\xff\xff\xff\0\0\0\0"sv},
    Signature{"MM\0\x2a"sv, {}},
    Signature{"II\x2a\0"sv, {}},
    Signature{"DDS "sv, {}},
    Signature{"BM"sv, {}},
    Signature{"\0\0\x01\0"sv, {}},
    Signature{"#?RADIANCE"sv, {}},
    Signature{"\0\0\0\0ftypavif"sv, "\xff\xff\0\0"sv},
    Signature{"\x76\x2f\x31\x01"sv, {}},
    Signature{"qoif"sv, {}},
    Signature{"P1"sv, {}},
    Signature{"P2"sv, {}},
    Signature{"P3"sv, {}},
    Signature{"P4"sv, {}},
    Signature{"P5"sv, {}},
    Signature{"P6"sv, {}},
    Signature{"P7"sv, {}},
    Signature{"farbfeld"sv, {}},
};

// A zero mask byte turns the file's byte into 0, so the pattern must hold 0 there too: in
// RIFF....WEBP bytes 4 to 7 always match. Past the end of a shorter mask, bytes are compared in
// full.
bool matches(const Signature& signature, std::string_view head) {
  if (head.size() < signature.bytes.size()) return false;
  for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
    const auto mask = static_cast<unsigned char>(i < signature.mask.size() ? signature.mask[i] : '\xff');
    if ((static_cast<unsigned char>(head[i]) & mask) != static_cast<unsigned char>(signature.bytes[i]))
      return false;
  }
  return true;
}

// The first bytes of a file the user handed in, read through its links: a link to a picture is
// that picture. read_file_start itself refuses a link, as files inside the board folder must.
Result<std::string> handed_in_file_start(const fs::path& path, std::size_t limit) {
  // If the path cannot be resolved, the original goes to read_file_start, whose result then
  // decides.
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return read_file_start(ec ? path : target, limit);
}

}  // namespace

bool has_picture_signature(std::string_view head) {
  return std::any_of(kSignatures.begin(), kSignatures.end(),
                     [&](const Signature& signature) { return matches(signature, head); });
}

bool is_picture_file(const fs::path& path) {
  // The longest signature has 12 bytes, so 64 are ample.
  const auto head = handed_in_file_start(path, 64);
  return head.ok() && has_picture_signature(*head);
}

bool is_pdf_file(const fs::path& path) {
  const auto head = handed_in_file_start(path, 4);
  // Whole-string equality works because at most four bytes are read.
  return head.ok() && *head == "%PDF";
}

std::vector<fs::path> list_folder_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  return entries;
}

// Called with depth 0, it still takes pictures from a/b/c below the folder, but none from a/b/c/d.
void collect_folder_pictures(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  std::vector<fs::path> entries = list_folder_entries(folder);
  // Byte-wise, name by name: upper case before lower case.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    // The recursion shares `out`, so the limit counts the pictures of all levels together, and any
    // the caller already had in it.
    if (out.size() >= MOST_FOLDER_PICTURES) return;
    if (entry.filename().string().starts_with('.')) continue;
    std::error_code ec;
    // symlink_status does not follow links, so a linked folder is never entered and a link cycle
    // cannot trap the walk. A link to a picture still passes the test below.
    if (fs::symlink_status(entry, ec).type() == fs::file_type::directory) {
      if (depth < DEEPEST_FOLDER) collect_folder_pictures(entry, depth + 1, out);
      continue;
    }
    if (is_picture_file(entry)) out.push_back(entry);
  }
}

std::vector<IncomingFile> read_dropped_files(const std::vector<fs::path>& paths) {
  std::vector<IncomingFile> files;
  for (const fs::path& path : paths) {
    auto bytes = read_whole_file(path);
    if (bytes) files.push_back(IncomingFile{std::move(*bytes), path});
  }
  return files;
}

namespace {

// Keeps the given order within both halves: `first` gets the paths that pass, `second` the rest.
PathSplit split_by(std::vector<fs::path> paths, bool (*test)(const fs::path&)) {
  PathSplit split;
  for (fs::path& path : paths)
    (test(path) ? split.first : split.second).push_back(std::move(path));
  return split;
}

}  // namespace

PathSplit split_pictures(std::vector<fs::path> paths) {
  return split_by(std::move(paths), is_picture_file);
}
PathSplit split_pdfs(std::vector<fs::path> paths) {
  return split_by(std::move(paths), is_pdf_file);
}

}  // namespace qv
