/*
 * Decodes, trims, joins and repairs UTF-8 that may be broken. The reading functions step through
 * the text with next_code_point, which moves the index by at least one byte, so their loops end on
 * any input. Those that return or copy text remember where a code point started and take its
 * original bytes.
 */
#include "base/utf8.h"

#include <unicode/uchar.h>

namespace qv {

std::int32_t next_code_point(std::string_view s, std::size_t& i) {
  // This byte is read without a bounds check, so callers must pass i < s.size().
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int length = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return kIllFormed;
  }
  // The shift leaves just the payload bits of the lead byte. For E2 82 AC the length is 3, the
  // mask is 0x0F and cp starts as 2; the next bytes make it 0x82 and then 0x20AC.
  std::int32_t cp = b0 & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if (i >= s.size()) return kIllFormed;
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte that does not fit is left unread, because it may start the next code point: E2 41
    // gives kIllFormed and then 'A'.
    if (b < lo || b > hi) return kIllFormed;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
    // Only the second byte can have a narrowed range; later ones take any continuation byte.
    lo = 0x80;
    hi = 0xBF;
  }
  return cp;
}

bool is_white_space(std::int32_t c) {
  return c != kIllFormed && u_isUWhiteSpace(c);
}

bool has_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (is_white_space(next_code_point(s, i))) return true;
  return false;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = std::string_view::npos, end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (!is_white_space(next_code_point(s, i))) {
      if (begin == std::string_view::npos) begin = start;
      // The end moves with each non-space code point, so inner white space stays and trailing
      // white space is left out.
      end = i;
    }
  }
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, end - begin);
}

std::string join_words(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool gap = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (is_white_space(next_code_point(s, i))) {
      gap = true;
      continue;
    }
    // A gap is written only once a further word follows, so leading and trailing white space leave
    // nothing.
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(s.substr(start, i - start));
  }
  return out;
}

std::string_view first_code_points(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t taken = 0; taken < n && i < s.size(); ++taken)
    next_code_point(s, i);
  return s.substr(0, i);
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (next_code_point(s, i) == kIllFormed)
      out += "\xEF\xBF\xBD";  // U+FFFD
    else
      out.append(s.substr(start, i - start));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough for the whole result.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::int32_t c = next_code_point(s, i);
    out.push_back(c == kIllFormed ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace qv
