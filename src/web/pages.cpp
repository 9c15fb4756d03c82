/*
 * Reads a title and a preview image address out of raw HTML by plain text scanning, without
 * building a document tree. collect_meta_link_tags cuts the page into views of its meta and link
 * tags, attribute_of picks values out of a tag, and decode_entities resolves a few character
 * references. page_title prefers the og:title tag over the title element, and page_preview_image
 * ranks tags by kPreviewRules. resolve_url is a separate step that makes a link absolute against a
 * base address. Searches run on ASCII-lowered copies, whose offsets match the original text
 * because lowering keeps the length.
 */
#include "web/pages.h"

#include <array>

#include "base/text.h"
#include "base/utf8.h"

namespace qv {

namespace {

// A tag matches when `attribute` holds `value` in any ASCII letter case; the image address is then
// read from the attribute named by `address_in`.
struct PreviewRule {
  std::string_view attribute;
  std::string_view value;
  std::string_view address_in;
};

// Tried in this order, each over all tags: an og:image wins over an earlier twitter:image.
constexpr std::array<PreviewRule, 7> kPreviewRules = {{
    {"property", "og:image:secure_url", "content"},
    {"property", "og:image", "content"},
    {"name", "og:image", "content"},
    {"name", "twitter:image", "content"},
    {"property", "twitter:image", "content"},
    {"name", "twitter:image:src", "content"},
    {"rel", "image_src", "href"},
}};

constexpr std::size_t kSniffBytes = 1024;
constexpr std::size_t kTitleCodePoints = 120;

// Every replacement builds a new string in one pass: repeated in-place erasing and inserting
// would be quadratic on a page full of references.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

// Tells whether the code point that ends just before `end` is white space; `end` must be at least
// 1. It steps back over at most three UTF-8 continuation bytes (10xxxxxx), enough for a four-byte
// sequence: before the end of E3 80 80 it moves back two bytes to E3.
bool white_space_before(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  std::size_t i = start;
  const std::int32_t c = next_code_point(s, i);
  // The decoded code point must end exactly at `end`, or the bytes stepped over were not one whole
  // sequence.
  return i == end && is_white_space(c);
}

std::size_t skip_white_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    // Decoding moves a copy of the index, so the result is the start of the first code point that
    // is not white space, not its end.
    std::size_t next = i;
    if (!is_white_space(next_code_point(s, next))) break;
    i = next;
  }
  return i;
}

std::size_t find_white_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t next = i;
    if (is_white_space(next_code_point(s, next))) break;
    i = next;
  }
  return i;
}

// tag_attribute with the tag's lower-cased copy made once by the caller.
std::optional<std::string> attribute_of(std::string_view tag, std::string_view lower, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t at, from = 0; (at = lower.find(name, from)) != std::string_view::npos;) {
    from = at + name.size();
    if (at > 0 && !white_space_before(tag, at)) continue;  // data-name is not name
    std::size_t i = skip_white_space(tag, from);
    // Without "=" this was a longer name or an attribute without a value, so the search goes on
    // after it.
    if (i == tag.size() || tag[i] != '=') continue;
    i = skip_white_space(tag, i + 1);
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const std::size_t close = tag.find(tag[i], i + 1);
      // A quote that is never closed takes the rest of the tag.
      return std::string(tag.substr(i + 1, close == std::string_view::npos ? close : close - i - 1));
    }
    std::string_view bare = tag.substr(i, find_white_space(tag, i) - i);
    // In an unquoted value the slash of a closing "/>" sticks to the end: "href=a.png/>" reaches
    // this point as "a.png/" and gives "a.png". A value that is just "/" is kept.
    if (bare.size() >= 2) {
      while (bare.ends_with('/'))
        bare.remove_suffix(1);
    }
    return std::string(bare);
  }
  return std::nullopt;
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string_view> link_scheme(std::string_view link) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (link.empty() || !letter(link[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < link.size() && (letter(link[i]) || (link[i] >= '0' && link[i] <= '9') || link[i] == '+' ||
                             link[i] == '-' || link[i] == '.'))
    ++i;
  // Stopping at another character means a relative link: "a/b:c" ends at the slash and has no
  // scheme.
  if (i == link.size() || link[i] != ':') return std::nullopt;
  return link.substr(0, i);
}

// These references are replaced after decode_entities has turned "&amp;" into "&", so "&amp;lt;"
// also ends as "<". The cut comes last, so the limit counts decoded characters and cannot split a
// reference.
std::string clean_title(std::string_view raw) {
  std::string text = decode_entities(raw);
  text = replace_all(text, "&#39;", "'");
  text = replace_all(text, "&#x27;", "'");
  text = replace_all(text, "&lt;", "<");
  text = replace_all(text, "&gt;", ">");
  return std::string(first_code_points(join_words(text), kTitleCodePoints));
}

std::optional<std::string> meta_title(std::string_view page) {
  for (const std::string_view tag : collect_meta_link_tags(page)) {
    if (!starts_with_ignoring_ascii_case(tag, "meta")) continue;
    const std::string lower = ascii_lowered(tag);
    const auto is_title = [&](std::string_view attribute) {
      const auto value = attribute_of(tag, lower, attribute);
      return value && equals_ignoring_ascii_case(*value, "og:title");
    };
    // The first og:title tag decides. If it has no content attribute the result is none, and
    // page_title goes on to the title element.
    if (is_title("property") || is_title("name")) return attribute_of(tag, lower, "content");
  }
  return std::nullopt;
}

std::optional<std::string> title_element(std::string_view page) {
  const std::string lower = ascii_lowered(page);
  const std::size_t open = lower.find("<title");
  if (open == std::string::npos) return std::nullopt;
  // Looks for the end of the opening tag instead of assuming "<title>", because the tag may carry
  // attributes.
  const std::size_t gt = lower.find('>', open);
  if (gt == std::string::npos) return std::nullopt;
  const std::size_t close = lower.find("</title", gt + 1);
  if (close == std::string::npos) return std::nullopt;
  return std::string(page.substr(gt + 1, close - gt - 1));
}

}  // namespace

// A marker that starts later than the first kSniffBytes, or is cut by that limit, does not count.
bool looks_like_html(std::string_view body) {
  // Replacing broken sequences cannot make or break an ASCII match, so the raw bytes serve.
  const std::string head = ascii_lowered(body.substr(0, kSniffBytes));
  return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos;
}

// Expects the tag's text without its leading "<", as collect_meta_link_tags cuts it.
bool is_meta_or_link_tag(std::string_view tag) {
  return starts_with_ignoring_ascii_case(tag, "meta") || starts_with_ignoring_ascii_case(tag, "link");
}

// Splits the page at each "<" and keeps a piece up to its first ">": "<p><meta a=b>x" yields "meta
// a=b". The views point into `page`, which must outlive them.
std::vector<std::string_view> collect_meta_link_tags(std::string_view page) {
  std::vector<std::string_view> tags;
  std::size_t start = 0;
  while (true) {
    const std::size_t lt = page.find('<', start);
    const std::string_view piece = page.substr(start, lt == std::string_view::npos ? lt : lt - start);
    if (is_meta_or_link_tag(piece)) tags.push_back(piece.substr(0, piece.find('>')));
    if (lt == std::string_view::npos) break;
    // May equal the page's size when "<" is the last byte; substr accepts that and gives an empty
    // last piece.
    start = lt + 1;
  }
  return tags;
}

// Lower-cases the tag on each call; loops that look up several attributes use attribute_of with
// one shared copy.
std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name) {
  return attribute_of(tag, ascii_lowered(tag), name);
}

std::string decode_entities(std::string_view text) {
  // "&amp;" goes first, so "&amp;quot;" ends up as a quote.
  std::string out = replace_all(trim_white_space(text), "&amp;", "&");
  // Also ahead of the others, so that "&#38;quot;" becomes a quote like its "&amp;" form.
  out = replace_all(out, "&#38;", "&");
  out = replace_all(out, "&quot;", "\"");
  out = replace_all(out, "&#x2F;", "/");
  return replace_all(out, "&#47;", "/");
}

std::optional<std::string> page_title(std::string_view page) {
  auto raw = meta_title(page);
  if (!raw) raw = title_element(page);
  if (!raw) return std::nullopt;
  std::string title = clean_title(*raw);
  if (title.empty()) return std::nullopt;
  return title;
}

std::optional<std::string> page_preview_image(std::string_view page) {
  // The earliest rule wins, then the earliest tag: one pass over the tags keeps the best so
  // far, lower-casing each tag once.
  std::optional<std::string> best;
  std::size_t best_rule = kPreviewRules.size();
  for (const std::string_view tag : collect_meta_link_tags(page)) {
    const std::string lower = ascii_lowered(tag);
    // Tries just the rules that beat the best so far, so a later tag with an equal rule cannot
    // replace it. After a twitter:image under "name" (rule 3), rules 0 to 2 remain, and an
    // og:image under "property" still wins with rule 1.
    for (std::size_t r = 0; r < best_rule; ++r) {
      const PreviewRule& rule = kPreviewRules[r];
      const auto value = attribute_of(tag, lower, rule.attribute);
      if (!value || !equals_ignoring_ascii_case(*value, rule.value)) continue;
      const auto address = attribute_of(tag, lower, rule.address_in);
      // A matching tag without a usable address does not claim its rule, so other rules and later
      // tags still get their chance.
      if (!address) continue;
      std::string decoded = decode_entities(*address);
      if (decoded.empty()) continue;
      best = std::move(decoded);
      best_rule = r;
      break;
    }
  }
  return best;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view link) {
  if (const auto scheme = link_scheme(link)) {
    if (equals_ignoring_ascii_case(*scheme, "http") || equals_ignoring_ascii_case(*scheme, "https"))
      return std::string(link);
    // A link with another scheme, such as "data:", is refused rather than joined to the base as if
    // it were a path.
    return std::nullopt;
  }
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  if (link.starts_with("//")) return std::string(base.substr(0, scheme_end + 1)) + std::string(link);
  // The origin ends where the path, query or fragment begins.
  const std::size_t origin_end = std::min(base.find_first_of("/?#", scheme_end + 3), base.size());
  const std::string origin(base.substr(0, origin_end));
  if (link.starts_with('/')) return origin + std::string(link);
  std::string_view path = base.substr(origin_end);
  // The query and fragment go first, because a slash inside them, as in "?u=/a/b", must not count
  // as a folder.
  path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
  const std::size_t last_slash = path.rfind('/');
  const std::string_view folder = last_slash == std::string_view::npos ? "/" : path.substr(0, last_slash + 1);
  return origin + std::string(folder) + std::string(link);
}

}  // namespace qv
