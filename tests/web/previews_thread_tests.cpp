// Link previews and picture downloads against local servers: pages plain, the video site over TLS.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "codec/codec.h"
#include "support/env.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/web_server.h"
#include "web/previews.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using testing::Route;
using testing::WebServer;
using Outcome = PictureDownload::Outcome;

// Without a content type no header is sent, so the kind of the body has to be recognised from its
// bytes, as with /untagged and /dir/thumb.jpg.
Route served(std::string body, std::string content_type = "") {
  Route route;
  route.body = std::move(body);
  if (!content_type.empty()) route.headers.emplace_back("Content-Type", content_type);
  return route;
}

Route missing() {
  Route route;
  route.status = 404;
  route.body = "gone";
  return route;
}

// Gives a size only for bytes that are present, readable and a JPEG. One comparison with the table
// thus checks that a thumbnail exists, its format and its measures.
std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_size(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  const auto info = read_picture_info(*bytes);
  if (!info || info->format != PictureFormat::Jpeg) return std::nullopt;
  return std::pair{info->width, info->height};
}

TEST(WebMaterial, PreviewsAndDownloadsOfPagesPicturesAndVideos) {
  testing::NoProxies no_proxies;
  testing::TempDir folder;
  const auto tls = testing::make_test_certificate(folder.path());
  ASSERT_TRUE(tls.ok()) << tls.error().text;
  WebServer pages;
  WebServer video_host(*tls);

  // The two pictures differ in shape, so the thumbnail's size tells which one was used: 1000 × 500
  // shrinks to 480 × 240, and 300 × 600 to 240 × 480.
  const std::string wide_png = *encode_png(make_picture(1000, 500, 10, 200, 30, 255));
  const std::string tall_jpeg = *encode_jpeg(make_picture(300, 600, 90, 90, 200, 255), 90);
  pages.route("/pic.png", served(wide_png, "image/png"));
  // The page names its picture as "thumb.jpg". Resolved against the final address this is
  // /dir/thumb.jpg, which exists; against /moved it would be /thumb.jpg, which answers 404.
  Route moved;
  moved.redirect_to = pages.address("/dir/page.html");
  pages.route("/moved", moved);
  pages.route("/dir/page.html", served("<html><head><meta property=\"og:title\" content=\"Dir page\">"
                                       "<meta property=\"og:image\" content=\"thumb.jpg\"></head></html>",
                                       "text/html; charset=utf-8"));
  pages.route("/dir/thumb.jpg", served(tall_jpeg));
  pages.route("/thumb.jpg", missing());  // where a relative link would lead without the redirect
  pages.route("/untagged", served("<!DOCTYPE html><title>Just a title</title><p>text</p>"));
  pages.route("/notes.txt", served("plain words", "text/plain"));
  pages.route("/missing", missing());
  pages.route("/huge.png", served(testing::png_declaring(100'000, 100'000)));
  // These bytes open like a little-endian TIFF. The length is given because the literal contains
  // zero bytes.
  pages.route("/scan.tif", served(std::string("II*\0\x08\0\0\0\0\0", 10)));

  // Both origins point at the local TLS server, so that pages and thumbnails of the video site are
  // asked for there and not on the internet.
  VideoSite site;
  site.main_origin = video_host.address("");
  site.thumbnail_origin = video_host.address("");
  // The server registers routes by path, so the origin is cut off the full address. Building the
  // path with the client's own function keeps the routes in step with the addresses it requests.
  const auto oembed = [&](std::string_view id) {
    return video_oembed_address(id, site).substr(site.main_origin.size());
  };
  const auto thumbnail = [&](std::string_view id, std::string_view name) {
    return video_thumbnail_address(id, name, site).substr(site.thumbnail_origin.size());
  };
  // Each video fails in its own way. The first has a title, but its large thumbnail is missing and
  // the small one is no picture despite a good status. The second has no title data but a usable
  // small thumbnail. The third answers with valid JSON that is not an object, and has neither
  // thumbnail.
  video_host.route(oembed("titleonly01"), served(R"({"title": "Only a title", "type": "video"})"));
  video_host.route(thumbnail("titleonly01", "maxresdefault"), missing());
  video_host.route(thumbnail("titleonly01", "hqdefault"), served("not a picture"));
  video_host.route(oembed("thumbonly01"), missing());
  video_host.route(thumbnail("thumbonly01", "maxresdefault"), missing());
  video_host.route(thumbnail("thumbonly01", "hqdefault"), served(tall_jpeg));
  video_host.route(oembed("neither0001"), served("[]"));
  video_host.route(thumbnail("neither0001", "maxresdefault"), missing());
  video_host.route(thumbnail("neither0001", "hqdefault"), missing());

  // One set of options serves both servers; the certificate matters only for the video host.
  HttpOptions options;
  options.timeout = 5s;
  options.trusted_certificate = tls->certificate;

  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // In the video rows only the address, title and thumbnail are compared. Their outcome, detail
  // and picture merely fill the row, because the loop moves on before the download. The picture
  // pointers refer to the local strings above.
  const struct {
    std::string address;
    std::string title;
    Size thumbnail;
    Outcome outcome;
    std::string detail;  // the download's title or error
    const std::string* picture;
  } cases[] = {
      {pages.address("/pic.png"), "", std::pair{480u, 240u}, Outcome::Picture, "", &wide_png},
      {pages.address("/moved"), "Dir page", std::pair{240u, 480u}, Outcome::Picture, "", &tall_jpeg},
      {pages.address("/untagged"), "Just a title", std::nullopt, Outcome::NoPicture, "Just a title", nullptr},
      {pages.address("/notes.txt"), "", std::nullopt, Outcome::NoPicture, "", nullptr},
      {pages.address("/missing"), "", std::nullopt, Outcome::Failed, "the site answered 404", nullptr},
      {pages.address("/huge.png"), "", std::nullopt, Outcome::Failed,
       "the picture is too large (100000 × 100000 pixels)", nullptr},
      // A format with a picture's signature that the codecs cannot read becomes a link card.
      {pages.address("/scan.tif"), "", std::nullopt, Outcome::NoPicture, "", nullptr},
      {"https://youtu.be/titleonly01", "Only a title", std::nullopt, Outcome::Failed, "", nullptr},
      {"https://www.youtube.com/watch?v=thumbonly01", "", std::pair{240u, 480u}, Outcome::Failed, "",
       nullptr},
      {"https://youtu.be/neither0001", "", std::nullopt, Outcome::Failed, "", nullptr},
  };
  for (const auto& c : cases) {
    // The preview never reports an error: a missing page and an oversized picture both come back
    // as an empty title and no thumbnail. The reason for a failure appears only in the download.
    const LinkPreview preview = fetch_link_preview(c.address, options, site);
    EXPECT_EQ(preview.title, c.title) << c.address;
    EXPECT_EQ(jpeg_size(preview.thumbnail), c.thumbnail) << c.address;
    if (c.address.find("youtu") != std::string::npos) continue;  // videos are never downloaded

    const PictureDownload download = download_picture(c.address, options);
    EXPECT_EQ(download.outcome, c.outcome) << c.address;
    // The detail is the error for a failed download and the title otherwise. A downloaded picture
    // carries no title: /moved expects an empty one although its page is called "Dir page".
    EXPECT_EQ(download.outcome == Outcome::Failed ? download.error : download.title, c.detail) << c.address;
    // A row without a picture demands empty bytes. Comparing inside EXPECT_TRUE keeps a mismatch
    // from printing the whole binary content.
    EXPECT_TRUE(download.bytes == (c.picture ? *c.picture : std::string())) << c.address;
  }
  // The larger thumbnail was asked for once and not retried, so the picture in that row came from
  // the fallback, hqdefault.
  EXPECT_EQ(video_host.requests(thumbnail("thumbonly01", "maxresdefault")), 1u);
}

TEST(WebMaterial, OnlyWebAddressesArePreviewed) {
  testing::NoProxies no_proxies;
  testing::TempDir folder;
  // The file is a genuine, readable picture. If the file address were followed, a thumbnail would
  // appear, so an empty preview shows that the address itself was turned down.
  testing::write_file(folder / "secret.png", *encode_png(make_picture(10, 10, 1, 2, 3, 255)));
  for (const std::string& address :
       {"file://" + (folder / "secret.png").string(), std::string("smb://host/a.png"),
        std::string("javascript:alert(1)"), std::string("ftp://127.0.0.1/a.png")}) {
    // Called with the default options and site, since these addresses must be refused whatever the
    // settings.
    const LinkPreview preview = fetch_link_preview(address);
    EXPECT_TRUE(preview.title.empty()) << address;
    EXPECT_FALSE(preview.thumbnail) << address;
  }
}

}  // namespace
}  // namespace qv
