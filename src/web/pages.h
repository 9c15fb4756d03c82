#pragma once

// A small, forgiving reader of web pages: plain string searches for the meta, link and title
// tags that give a page's title and preview picture. No parser, no document tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// "<html" or "<!doctype html", in any letter case, within the first 1,024 bytes.
bool looks_like_html(std::string_view body);

// Tag texts run from the tag's name up to, not including, its ">".
bool is_meta_or_link_tag(std::string_view tag);
// The meta and link tag texts of a page, in page order; views into the page.
std::vector<std::string_view> collect_meta_link_tags(std::string_view page);

// The value of the attribute `name` (lower case) of a tag text, still encoded; none when the
// tag has no such attribute with "=".
std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name);

// Trims white space and decodes the few references that matter in addresses and titles.
std::string decode_entities(std::string_view text);

// The page's og:title or else its title element, cleaned up, at most 120 code points.
std::optional<std::string> page_title(std::string_view page);

// The address of the page's preview picture as written in the page, decoded.
std::optional<std::string> page_preview_image(std::string_view page);

// A link of a page made absolute against the address the page came from. None when the link
// names a scheme other than http or https (javascript:, data:, file: …).
std::optional<std::string> resolve_url(std::string_view base, std::string_view link);

}  // namespace qv
