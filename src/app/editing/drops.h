#pragma once

// Sorting dropped and pasted paths: pictures by their first bytes, folders walked for
// pictures, files read for adding.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// One file to add: its whole content and, when it came from the file system, its path.
struct IncomingFile {
  std::string bytes;
  std::optional<std::filesystem::path> path;
};

inline constexpr std::size_t MOST_FOLDER_PICTURES = 500;
inline constexpr int DEEPEST_FOLDER = 3;

// By content, never by name: the first 64 bytes against the known picture signatures. The
// path is one the user handed in, read through its links; only regular files are opened, so a
// pipe or a device never blocks.
bool is_picture_file(const std::filesystem::path& path);
bool is_pdf_file(const std::filesystem::path& path);
bool has_picture_signature(std::string_view head);

// The folder's entries; entries that cannot be read are left out.
std::vector<std::filesystem::path> list_folder_entries(const std::filesystem::path& folder);
// Appends the pictures of `folder` and its subfolders, depth first in sorted order, down to
// three levels below it and at most 500 in all; hidden entries are passed over.
void collect_folder_pictures(const std::filesystem::path& folder, int depth,
                             std::vector<std::filesystem::path>& out);
// The files that could be read, in order, with their paths.
std::vector<IncomingFile> read_dropped_files(const std::vector<std::filesystem::path>& paths);

using PathSplit = std::pair<std::vector<std::filesystem::path>, std::vector<std::filesystem::path>>;
PathSplit split_pictures(std::vector<std::filesystem::path> paths);
PathSplit split_pdfs(std::vector<std::filesystem::path> paths);

}  // namespace qv
