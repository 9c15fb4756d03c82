/*
 * Fetches one web address and turns the reply into what the board shows: a title with a JPEG
 * thumbnail, or the picture bytes as received. Both entry points take the same path: request the
 * address, test the body for a picture signature, then for HTML, read the page for its title and
 * preview picture, and request that picture through the same agent. When a step fails,
 * fetch_link_preview returns what it has gathered so far, while download_picture reports it
 * through the outcome.
 */
#include "web/previews.h"

#include <array>

#include "base/utf8.h"
#include "codec/transform.h"
#include "storage/store.h"
#include "web/addresses.h"
#include "web/pages.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 2> kVideoThumbnails = {"maxresdefault", "hqdefault"};

// Either sign is enough, so a page sent with a missing or wrong content type is still read.
// Lower-case "html" may stand anywhere in the type, which also accepts application/xhtml+xml.
bool is_html(const Fetched& fetched) {
  return fetched.content_type.find("html") != std::string::npos || looks_like_html(fetched.body);
}

// The cut comes before the conversion, so at most PAGE_TEXT_BYTES are converted and searched. It
// may fall inside a multi-byte character.
std::string page_text(std::string_view body) {
  return lossy_utf8(body.substr(0, std::min(body.size(), PAGE_TEXT_BYTES)));
}

// A picture signature is only the first test: a body is kept as a picture only when
// the codecs read its header and its size fits, so nothing lands that could never show.
PictureDownload as_picture(std::string body, const DecodeBudget& budget, std::string title = {}) {
  PictureDownload result;
  const auto info = read_picture_info(body);
  if (!info) {
    result.outcome = PictureDownload::Outcome::NoPicture;
    result.title = std::move(title);
    return result;
  }
  // Multiplied in 64 bits at four bytes a pixel: 40000 × 30000 pixels make 4,800,000,000 bytes,
  // more than 32 bits can hold.
  const std::uint64_t bytes = std::uint64_t{info->width} * info->height * 4;
  // Only the error is set here, as outcome already starts as Failed. The title is dropped.
  if (info->width > budget.max_side || info->height > budget.max_side || bytes > budget.max_bytes) {
    result.error = "the picture is too large (" + std::to_string(info->width) + " × " +
                   std::to_string(info->height) + " pixels)";
    return result;
  }
  result.outcome = PictureDownload::Outcome::Picture;
  result.bytes = std::move(body);
  return result;
}

PictureDownload no_picture(std::string title) {
  PictureDownload result;
  result.outcome = PictureDownload::Outcome::NoPicture;
  result.title = std::move(title);
  return result;
}

}  // namespace

std::optional<std::string> thumbnail_jpeg(std::string_view bytes, const DecodeBudget& budget) {
  const auto info = read_picture_info(bytes);
  if (!info) return std::nullopt;
  // The target follows from the declared size: a DCT-scaled decode may come out smaller.
  const PictureSize target = fit_size({info->width, info->height}, {THUMBNAIL_SIDE, THUMBNAIL_SIDE});
  DecodeOptions options;
  options.budget = budget;
  options.jpeg_fit = THUMBNAIL_SIDE;
  auto decoded = decode_picture(bytes, options);
  if (!decoded || decoded->empty()) return std::nullopt;
  Picture picture = std::move(*decoded);
  // One side over the target is enough to reduce. A 1000 × 500 picture has the target 480 × 240
  // and is reduced to it, while one of 240 × 120 has the same target and is enlarged.
  if (picture.width > target.width || picture.height > target.height)
    picture = reduce(picture, target.width, target.height);
  else if (picture.width != target.width || picture.height != target.height)
    picture = resize(picture, target.width, target.height, ResizeFilter::Triangle);
  auto jpeg = encode_jpeg(picture, THUMBNAIL_QUALITY);
  if (!jpeg) return std::nullopt;
  return std::move(*jpeg);
}

LinkPreview fetch_link_preview(std::string_view address, const HttpOptions& options, const VideoSite& site) {
  LinkPreview preview;
  // A board from elsewhere may hold any text as a link; only web addresses are fetched.
  const auto checked = web_address(address);
  if (!checked) return preview;
  HttpAgent agent = http_agent(options);

  // A video link never falls through to the page path below. Title and thumbnail come from
  // separate requests, so either can be missing without the other.
  if (const auto id = video_id(*checked, site)) {
    if (auto reply = http_get(agent, video_oembed_address(*id, site), OEMBED_CAP))
      preview.title = oembed_title(reply->body).value_or(std::string());
    // Tried in order until one decodes; a reply that is no readable picture moves on to the next
    // name just as a failed request does.
    for (std::string_view name : kVideoThumbnails) {
      auto fetched = http_get(agent, video_thumbnail_address(*id, name, site), PAGE_CAP);
      if (!fetched) continue;
      preview.thumbnail = thumbnail_jpeg(fetched->body);
      if (preview.thumbnail) break;
    }
    return preview;
  }

  auto fetched = http_get(agent, *checked, PAGE_CAP);
  if (!fetched) return preview;
  if (picture_extension(fetched->body)) {
    preview.thumbnail = thumbnail_jpeg(fetched->body);
    return preview;
  }
  if (!is_html(*fetched)) return preview;
  const std::string text = page_text(fetched->body);
  preview.title = page_title(text).value_or(std::string());
  // The title is already stored, so a picture that fails from here on costs only the thumbnail.
  if (const auto image = page_preview_image(text)) {
    // Relative to where the page really came from, after its redirects.
    if (const auto resolved = resolve_url(fetched->address, *image)) {
      if (auto picture = http_get(agent, *resolved, PAGE_CAP))
        preview.thumbnail = thumbnail_jpeg(picture->body);
    }
  }
  return preview;
}

PictureDownload download_picture(std::string_view address, const HttpOptions& options,
                                 const DecodeBudget& budget) {
  HttpAgent agent = http_agent(options);
  auto fetched = http_get(agent, address, PAGE_CAP);
  if (!fetched) {
    PictureDownload failed;
    failed.error = fetched.error().text;
    return failed;
  }
  if (picture_extension(fetched->body)) return as_picture(std::move(fetched->body), budget);
  if (!is_html(*fetched)) return no_picture({});
  const std::string text = page_text(fetched->body);
  std::string title = page_title(text).value_or(std::string());
  const auto image = page_preview_image(text);
  if (!image) return no_picture(std::move(title));
  const auto resolved = resolve_url(fetched->address, *image);
  if (!resolved) return no_picture(std::move(title));
  auto picture = http_get(agent, *resolved, PAGE_CAP);
  // Once the page itself has been read, a failed picture request counts as NoPicture with the
  // page's title, not as Failed.
  if (!picture || !picture_extension(picture->body)) return no_picture(std::move(title));
  return as_picture(std::move(picture->body), budget, std::move(title));
}

}  // namespace qv
