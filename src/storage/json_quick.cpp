// The quick reader's tokens: white space, strings and numbers.

#include "storage/json_quick.h"

#include "storage/json_number.h"
#include "storage/json_scan.h"

namespace qv::json_quick {

// Text without escapes comes back as a view straight into the input; only an escape makes it build
// a decoded copy in `c.scratch`. The cursor moves past the closing quote on success alone, so a
// false leaves it at the opening quote.
bool read_string(Cursor& c, std::string_view& out) {
  const char* const start = c.p + 1;
  const char* const end = c.end;
  const char* p = start;
  const char* segment = start;
  bool escaped = false;
  bool wide = false;  // holds bytes of multi-byte characters, checked at the closing quote
  for (;;) {
    p = json_scan::plain_run_end(p, end);
    if (p >= end) return false;
    const char b = *p;
    if (static_cast<unsigned char>(b) >= 0x80) {
      wide = true;
      while (p < end && static_cast<unsigned char>(*p) >= 0x80)
        ++p;
      continue;
    }
    if (b == '"') {
      // Checked once over the raw bytes, escapes included: these are ASCII, so they cannot
      // complete or hide a broken sequence.
      if (wide && !valid_utf8({start, static_cast<std::size_t>(p - start)})) return false;
      if (escaped) {
        c.scratch.append(segment, p);
        out = c.scratch;
      } else {
        out = {start, static_cast<std::size_t>(p - start)};
      }
      c.p = p + 1;
      return true;
    }
    if (b != '\\') return false;  // a control byte
    // Cleared at the first escape only, since later ones add to what is gathered. For `a\nb`, "a"
    // and a line feed go in here and "b" at the closing quote.
    if (!escaped) c.scratch.clear();
    escaped = true;
    c.scratch.append(segment, p);
    if (++p >= end) return false;
    char decoded;
    switch (*p++) {
      case '"':
        decoded = '"';
        break;
      case '\\':
        decoded = '\\';
        break;
      case '/':
        decoded = '/';
        break;
      case 'b':
        decoded = '\b';
        break;
      case 'f':
        decoded = '\f';
        break;
      case 'n':
        decoded = '\n';
        break;
      case 'r':
        decoded = '\r';
        break;
      case 't':
        decoded = '\t';
        break;
      default:
        return false;  // \u escapes and mistakes
    }
    c.scratch += decoded;
    segment = p;
  }
}

bool read_long_f32(Cursor& c, float& out) {
  const char* const p = c.p;
  const char* const at = json_scan::number_end(p, c.end);
  if (at == nullptr) return false;
  // Straight from the digits to the nearest float, as JsonReader reads it.
  const std::string_view token(p, static_cast<std::size_t>(at - p));
  // 1e39 is past float but within double: `out` stays infinite and the flag makes read_document
  // report `finite` as false. 1e400 is past both and fails. TooSmall passes as a signed zero.
  if (json_number::parse_f32(token, out) == json_number::Range::TooLarge) {
    double d = 0.0;
    if (json_number::parse_f64(token, d) == json_number::Range::TooLarge) return false;
    c.infinite = true;
  }
  c.p = at;
  return true;
}

}  // namespace qv::json_quick
