/*
 * Lower-cases a text in up to three steps: ASCII directly, other texts through ICU, and, if that
 * fails, ICU again on a copy mended by lossy_utf8. Each thread opens its own case map on first use
 * and keeps it.
 */
#include "base/lower_case.h"

#include <unicode/ucasemap.h>

#include <memory>

#include "base/utf8.h"

namespace qv {

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* root_case_map() {
  // A failed open leaves null here for the rest of the thread, and icu_lower then reports failure
  // each time.
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

bool is_ascii(std::string_view text) {
  // One byte with its top bit set lifts the combined value to 0x80 or more; an empty text counts
  // as ASCII.
  unsigned char any = 0;
  for (const char c : text)
    any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

bool icu_lower(std::string_view text, std::string& out) {
  UCaseMap* map = root_case_map();
  if (map == nullptr) return false;
  // Lower-casing can grow a text (İ takes three bytes for two); one retry with the size asked.
  out.resize(text.size() + text.size() / 2 + 8);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Reset every round, since ICU does nothing when handed a status that already holds an error.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow n is the full length needed, so the second round fits.
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

}  // namespace

// The text must not point into `out`, which is resized before the text is read.
void lower_case_into(std::string_view text, std::string& out) {
  if (is_ascii(text)) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return;
  }
  if (icu_lower(text, out)) return;
  const std::string mended = lossy_utf8(text);
  // As a last resort the mended text is given with its case unchanged.
  if (!icu_lower(mended, out)) out = mended;
}

std::string lower_case(std::string_view text) {
  std::string out;
  lower_case_into(text, out);
  return out;
}

}  // namespace qv
