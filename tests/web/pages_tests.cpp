/*
 * Checks the reading of HTML by plain text scanning: telling a page from other data, cutting out
 * meta and link tags, reading their attributes, decoding entities and resolving links. The title
 * and preview picture tests run on whole pages, where tag choice, attribute reading and decoding
 * have to work together. Many rows hold broken or odd markup, and their results are part of the
 * contract. The last test feeds in megabytes to keep the scanning linear.
 */
#include "web/pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(Pages, HtmlIsSniffedInTheFirstKilobyte) {
  // The 1019 spaces and the five bytes of "<html" end exactly at byte 1024, so the tag is still
  // seen although its > lies beyond. After 1100 spaces it starts too late. A byte order mark and
  // upper case do not matter, and the word html without its tag is not enough.
  const struct {
    std::string body;
    bool html;
  } cases[] = {
      {"\xEF\xBB\xBF<!DOCTYPE HTML><p>", true},
      {"<HTML lang=en>", true},
      {"\x89PNG\r\n<not html", false},
      {std::string(1100, ' ') + "<html>", false},  // the content type may still say so
      {std::string(1019, ' ') + "<html>", true},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(looks_like_html(c.body), c.html) << c.body.substr(0, 40);
}

TEST(Pages, TagAttributes) {
  // The tag comes without its angle brackets, and the value is returned raw, with entities
  // undecoded. No value at all gives nullopt, while content="" gives an empty string. The name
  // must stand alone, so data-name never answers for name. An unquoted value loses its closing
  // slash: a/b/ reads as a/b and // as empty, but a lone / is kept.
  const struct {
    std::string tag;
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {"meta property=\"og:title\" content='Rock &amp; Roll'", "content", "Rock &amp; Roll"},
      {"meta name=description content=a/b/", "content", "a/b"},
      {"meta content=//", "content", ""},
      {"meta content=/", "content", "/"},
      {"meta data-name=x name=y", "name", "y"},
      {"meta data-name=x", "name", std::nullopt},
      {"META NAME = \"Twitter:Image\"", "name", "Twitter:Image"},
      {"meta name\n=\tvalue", "name", "value"},
      {"meta\xC2\xA0name=nbsp", "name", "nbsp"},  // U+00A0 is white space
      {"meta name", "name", std::nullopt},
      {"meta name content=x", "name", std::nullopt},
      {"meta content=\"open to the end", "content", "open to the end"},
      {"meta content=\"\"", "content", ""},
      {"name=first", "name", "first"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tag_attribute(c.tag, c.name), c.value) << c.tag;
}

TEST(Pages, MetaAndLinkTagsAreCutAtTheirEnd) {
  // A piece ends at the next < or > or at the end of the text, and it counts if it begins with
  // meta or link in either case. That is why the start of the text needs no <, and why "links b"
  // and "metadata" are collected too: only the beginning is compared.
  const auto tags = collect_meta_link_tags("meta first<p><META a=1>x<links b><metadata><link rel=icon");
  const std::vector<std::string_view> want = {"meta first", "META a=1", "links b", "metadata",
                                              "link rel=icon"};
  EXPECT_EQ(tags, want);
}

TEST(Pages, EntitiesDecodeInOrder) {
  // The ampersand is decoded before the quote, so "&amp;quot;" first becomes "&quot;" and then a
  // quote mark. Matching is exact in case: &#x2F; is decoded, &#x2f; is not. &lt; is left alone
  // here, although page titles do decode it. White space at the ends is trimmed.
  const struct {
    std::string text;
    std::string decoded;
  } cases[] = {
      {"  a &amp; b\n", "a & b"},
      {"&amp;quot;", "\""},
      {"&#38;&quot;&#x2F;&#47;", "&\"//"},
      {"&#x2f; &AMP; &lt;", "&#x2f; &AMP; &lt;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_entities(c.text), c.decoded) << c.text;
}

TEST(Pages, Titles) {
  const std::string long_title(200, 'x');
  // An og:title, given by property or by name, goes before the title element. A first og:title
  // without content is not made up for by a later one: the third row falls back to the element.
  // Runs of white space shrink to one space, and the text is cut at 120. A blank title or one
  // without its end tag gives nullopt, not an empty string.
  const struct {
    std::string page;
    std::optional<std::string> title;
  } cases[] = {
      {"<meta property=\"og:title\" content=\"Meta  &amp; more\"><title>Element</title>", "Meta & more"},
      {"<meta name=OG:TITLE content=ByName><title>Element</title>", "ByName"},
      {"<meta property=og:title><meta name=og:title content=Later><title>Element</title>", "Element"},
      {"<TITLE lang=en>\n  Two\t\tlines \r\n here </Title>", "Two lines here"},
      {"<title>" + long_title + "</title>", std::string(120, 'x')},
      {"<title>" + std::string(130, '\xC3') + "</title>",
       std::string(120, '\xC3')},  // broken bytes count one each
      {"<title>&amp;lt;b&amp;gt; &#39;q&#x27;</title>", "<b> 'q'"},
      {"<title>   </title>", std::nullopt},
      {"<title>no end", std::nullopt},
      {"<p>nothing</p>", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_title(c.page), c.title) << c.page.substr(0, 60);
}

TEST(Pages, PreviewPictures) {
  // Rank counts, not place on the page: og:image wins in the first row although twitter:image
  // comes earlier. Empty content passes the turn to the next candidate. A link tag needs rel to be
  // exactly image_src, so a list of words containing it is ignored. The address is decoded and
  // trimmed but stays relative.
  const struct {
    std::string page;
    std::optional<std::string> image;
  } cases[] = {
      {"<meta name=twitter:image content=t.png><meta property=og:image content=o.png>", "o.png"},
      {"<meta property=og:image content=\"\"><meta name=og:image content=n.png>", "n.png"},
      {"<meta property=og:image:secure_url content=s.png><meta property=og:image content=o.png>", "s.png"},
      {"<link rel=image_src href=/img/p.jpg>", "/img/p.jpg"},
      {"<link rel=\"icon image_src\" href=/i.png>", std::nullopt},
      {"<meta property=og:image content=\"a.png?x=1&amp;y=2\">", "a.png?x=1&y=2"},
      {"<meta name=twitter:image:src content=' src.png '>", "src.png"},
      {"<meta property=og:title content=x>", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_preview_image(c.page), c.image) << c.page;
}

TEST(Pages, LinksResolveAgainstThePagesAddress) {
  // The base's query is dropped before its last slash is looked for; otherwise the slash in x=1/2
  // would count as part of the path. Dot segments such as ../ are joined on unresolved. A link has
  // a scheme only if a colon follows a letter and further letters, digits, +, - or dots, so a ?, /
  // or leading digit before the colon makes it relative.
  const struct {
    std::string base;
    std::string link;
    std::optional<std::string> resolved;
  } cases[] = {
      {"https://ex.com/a/b.html?x=1/2", "/img/p.jpg", "https://ex.com/img/p.jpg"},
      {"https://ex.com/a/b.html?x=1/2", "p.jpg", "https://ex.com/a/p.jpg"},
      {"https://ex.com", "p.jpg", "https://ex.com/p.jpg"},
      {"https://ex.com/a/", "../p.jpg", "https://ex.com/a/../p.jpg"},
      {"http://ex.com/a", "//cdn.ex.com/p.jpg", "http://cdn.ex.com/p.jpg"},
      {"https://ex.com/a", "HTTPS://Other.com/p.jpg", "HTTPS://Other.com/p.jpg"},
      {"https://ex.com/a", "http://other.com/p.jpg", "http://other.com/p.jpg"},
      // A relative link with a full address in its query is still relative.
      {"https://ex.com/a/b", "go?to=https://other.com/p.jpg",
       "https://ex.com/a/go?to=https://other.com/p.jpg"},
      {"https://ex.com/a/b", "/go?to=https://other.com", "https://ex.com/go?to=https://other.com"},
      // Only http and https links are kept.
      {"https://ex.com/a", "javascript:alert(1)", std::nullopt},
      {"https://ex.com/a", "data:image/png;base64,AAAA", std::nullopt},
      {"https://ex.com/a", "file:///etc/passwd", std::nullopt},
      {"https://ex.com/a", "ftp://ex.com/p.jpg", std::nullopt},
      {"https://ex.com/a", "c++-x.y:z", std::nullopt},
      {"https://ex.com/a", "1x:y.png", "https://ex.com/1x:y.png"},  // a digit starts no scheme
      {"https://ex.com/a", "a/b:c", "https://ex.com/a/b:c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_url(c.base, c.link), c.resolved) << c.base << " + " << c.link;
}

// Both were quadratic when each replacement or tag end was searched over the whole rest.
TEST(Pages, LargePagesAreReadInOnePass) {
  // 4 * 1024 * 1024 / 5 gives 838860 entities of five bytes, about 4 MiB. They decode to as many
  // ampersands, of which the title keeps 120. No time is asserted: quadratic work would show only
  // as a test that hardly ends.
  std::string title = "<title>";
  for (int i = 0; i < 4 * 1024 * 1024 / 5; ++i)
    title += "&amp;";
  title += "</title>";
  EXPECT_EQ(page_title(title), std::string(120, '&'));

  // No > occurs anywhere, so a search for it from each tag would run to the end of the text every
  // time.
  std::string metas;
  for (int i = 0; i < 4 * 1024 * 1024 / 5; ++i)
    metas += "<meta";
  EXPECT_EQ(page_preview_image(metas), std::nullopt);
  EXPECT_EQ(page_title(metas), std::nullopt);
}

}  // namespace
}  // namespace qv
