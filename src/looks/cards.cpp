/*
 * Turns a File or Link kind into the title, subtitle, badge and colour of its card. Links and
 * folders get a fixed badge and colour, while other files are styled by extension through a
 * constant table. The folder flag is tested before the extension, so a folder named like a file
 * still gets the folder card.
 */
#include "looks/cards.h"

#include <filesystem>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "web/addresses.h"

namespace qv {

namespace {

struct ExtensionColor {
  std::string_view extension;
  Color color;
};

constexpr Color PSD{49, 168, 255}, PAINT{92, 160, 255}, VECTOR{255, 154, 0}, BLEND{234, 118, 0},
    MODEL{36, 178, 160}, VIDEO{150, 96, 232}, AUDIO{232, 96, 160}, PDF{228, 64, 52}, ARCHIVE{168, 136, 92},
    TEXT{84, 140, 232}, SHORTCUT{112, 132, 168}, OTHER{124, 124, 134};

// Keys are lower case without a dot, since extension_color compares them exactly with a lowered
// extension; a key such as "PSD" would never match.
constexpr ExtensionColor EXTENSION_COLORS[] = {
    {"psd", PSD},         {"psb", PSD},      {"kra", PAINT},        {"xcf", PAINT},    {"clip", PAINT},
    {"procreate", PAINT}, {"ai", VECTOR},    {"eps", VECTOR},       {"svg", VECTOR},   {"blend", BLEND},
    {"fbx", MODEL},       {"obj", MODEL},    {"glb", MODEL},        {"gltf", MODEL},   {"max", MODEL},
    {"ma", MODEL},        {"mb", MODEL},     {"spp", MODEL},        {"sbsar", MODEL},  {"ztl", MODEL},
    {"zpr", MODEL},       {"usd", MODEL},    {"usdz", MODEL},       {"abc", MODEL},    {"stl", MODEL},
    {"mp4", VIDEO},       {"mov", VIDEO},    {"avi", VIDEO},        {"mkv", VIDEO},    {"m4v", VIDEO},
    {"wmv", VIDEO},       {"webm", VIDEO},   {"mp3", AUDIO},        {"wav", AUDIO},    {"ogg", AUDIO},
    {"m4a", AUDIO},       {"flac", AUDIO},   {"pdf", PDF},          {"zip", ARCHIVE},  {"rar", ARCHIVE},
    {"tar", ARCHIVE},     {"7z", ARCHIVE},   {"gz", ARCHIVE},       {"doc", TEXT},     {"docx", TEXT},
    {"txt", TEXT},        {"rtf", TEXT},     {"odt", TEXT},         {"md", TEXT},      {"pages", TEXT},
    {"lnk", SHORTCUT},    {"url", SHORTCUT}, {"desktop", SHORTCUT}, {"exe", SHORTCUT}, {"app", SHORTCUT},
};

// The last component, or the whole path when it has none ("a/b/" and "/").
std::string last_component(const std::filesystem::path& path, std::string_view whole) {
  std::string name = path.filename().string();
  return name.empty() ? std::string(whole) : name;
}

// Changes only a to z, so the bytes of non-ASCII UTF-8 characters pass through intact.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const std::size_t begin = text.find_first_not_of(space);
  // Blank text ends here, so the search for the last character below always succeeds: "  a b " has
  // begin 2 and last 4, which keeps 3 characters.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

}  // namespace

Color extension_color(std::string_view extension) {
  const std::string lower = ascii_lowered(extension);
  for (const auto& entry : EXTENSION_COLORS)
    if (entry.extension == lower) return entry.color;
  return OTHER;
}

std::optional<FileCardLook> file_card_look(const Kind& kind) {
  if (const auto* link = kind.get<Kind::Link>()) {
    std::string host = link_host(link->url);
    const std::string_view title = trimmed(link->title);
    // A title of nothing but white space counts as missing, and the host then fills both lines.
    return FileCardLook{title.empty() ? host : std::string(title), host, "WEB", {72, 196, 120}};
  }
  const auto* file = kind.get<Kind::File>();
  if (file == nullptr) return std::nullopt;
  const std::filesystem::path path(file->path);
  const std::string name = last_component(path, file->path);
  if (file->folder) return FileCardLook{name, std::string(tr("Folder")), "DIR", {222, 182, 68}};
  const std::optional<std::string_view> extension = name_extension(name);
  // The title starts as the whole name, extension included; only the shortcut and app branches
  // shorten it.
  FileCardLook look{name, {}, "FILE", OTHER};
  if (!extension) {
    look.subtitle = path.parent_path().filename().string();
    return look;
  }
  const std::string lower = ascii_lowered(*extension);
  look.color = extension_color(lower);
  // At most five code points, so "procreate" gives PROCR.
  look.badge = std::string(first_code_points(ascii_upper(*extension), 5));
  // The extra 1 drops the dot: "notes.lnk" has 9 characters, and 9 - 3 - 1 leaves "notes".
  const std::string stem = name.substr(0, name.size() - extension->size() - 1);
  if (lower == "lnk" || lower == "url" || lower == "desktop") {
    look.title = stem;
    look.subtitle = tr("Shortcut");
  } else if (lower == "exe" || lower == "app") {
    look.title = stem;
    look.subtitle = tr("App");
  } else {
    // A bare file name has no parent folder, which leaves the subtitle empty.
    look.subtitle = path.parent_path().filename().string();
  }
  return look;
}

}  // namespace qv
