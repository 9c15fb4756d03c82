// The reader of the JSON codec: tokens, white space, errors and their positions.

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/utf8.h"
#include "storage/json.h"
#include "storage/json_number.h"
#include "storage/json_scan.h"

namespace qv {

namespace {

using json_scan::is_digit;
using json_scan::plain_run_end;
using json_scan::space_run_end;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text as messages quote it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string quote_for_message(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u{";
          if (b >= 0x10) out += hex[b >> 4];
          out += hex[b & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

// Each turn of the loop takes a run of ASCII or one multi-byte character. The first byte gives the
// length, continuation bytes add six bits each, and the decoded value is then checked. An empty
// text is valid.
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      // Most text is ASCII: skip it eight bytes at a time.
      std::uint64_t word;
      // The length test must come first, since memcpy reads eight bytes. Copying into word avoids
      // an unaligned load, and the mask is nonzero if the top bit of any of the eight bytes is
      // set.
      while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0))
        p += 8;
      while (p < end && *p < 0x80)
        ++p;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < len) return false;
    for (std::size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
    // surrogate. Two-byte characters need no test here, as a first byte of 0xC2 or more rules out
    // overlong forms.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += len;
  }
  return true;
}

std::string JsonReadError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---------------------------------------------------------------------------------------
// Reader

JsonReader::JsonReader(std::string_view input) : in_(input), end_(input.size()) {}

// The new reader sees the whole input and merely starts and stops inside it, so offsets keep their
// meaning. With pinned_ set, fail reports any error there instead of where it was found.
JsonReader JsonReader::replay(std::string_view whole, std::size_t begin, std::size_t end,
                              std::size_t pinned_error_at) {
  JsonReader r(whole);
  r.pos_ = begin;
  r.end_ = end;
  r.pinned_ = static_cast<std::ptrdiff_t>(pinned_error_at);
  return r;
}

// Leaves pos_ on the character it returns in c, without consuming it. At the end it returns false
// with no error recorded, so the caller picks the message.
bool JsonReader::peek_past_space(char& c) {
#ifdef __SSE2__
  // Pretty files: a line feed, then an indent of spaces shorter than sixteen.
  if (end_ - pos_ > 16 && in_[pos_] == '\n') {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_.data() + pos_ + 1));
    // One bit for each of the sixteen bytes that is not a space. After a line feed, four spaces
    // and a quote, the lowest set bit is 4, so at is pos_ + 5.
    const auto other =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) ^ 0xFFFFu;
    if (other != 0) {
      const std::size_t at = pos_ + 1 + static_cast<std::size_t>(__builtin_ctz(other));
      // Another line feed, a tab or a carriage return stops this scan too but is still white
      // space, so the general scan below starts again from the unchanged pos_.
      if (static_cast<unsigned char>(in_[at]) > ' ') {
        pos_ = at;
        c = in_[at];
        return true;
      }
    }
  }
#endif
  pos_ = static_cast<std::size_t>(space_run_end(in_.data() + pos_, in_.data() + end_) - in_.data());
  if (pos_ >= end_) return false;
  c = in_[pos_];
  return true;
}

bool JsonReader::at_end() {
  char c;
  return !peek(c);
}

// Returns false so that callers can fail and return in one statement. Only the first error is
// kept: later ones change neither the message nor the position.
bool JsonReader::fail(std::ptrdiff_t at, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_at_ = pinned_ >= 0 ? pinned_ : at;
    message_ = std::move(message);
  }
  return false;
}

bool JsonReader::adopt(const JsonReader& other) {
  return fail(other.error_at_, other.message_);
}

// For an error at the character not yet consumed. At the end of the input it falls back to the
// last character; empty input gives -1, which error() treats as no position.
bool JsonReader::fail_at_next(std::string message) {
  auto at =
      pos_ < in_.size() ? static_cast<std::ptrdiff_t>(pos_) : static_cast<std::ptrdiff_t>(in_.size()) - 1;
  return fail(at, std::move(message));
}

// For an error at the character just consumed, so pos_ must already be past the offending one.
// That is why read_string and read_number step over a bad character before calling it.
bool JsonReader::fail_at_last(std::string message) {
  return fail(static_cast<std::ptrdiff_t>(pos_) - 1, std::move(message));
}

// The line and column are worked out here from the offset, so reading keeps no line count. For
// offset 4 in "{\n  x" the line feed at offset 1 puts line_start at 2, and the column is 4 - 2 + 1
// = 3. Columns count bytes.
JsonReadError JsonReader::error() const {
  JsonReadError e;
  e.message = message_;
  if (error_at_ < 0) return e;
  auto at = static_cast<std::size_t>(error_at_);
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (in_[i] == '\n') {
      ++e.line;
      line_start = i + 1;
    }
  }
  e.column = at - line_start + 1;
  return e;
}

bool JsonReader::read_hex4(std::uint32_t& out) {
  if (end_ - pos_ < 4) {
    pos_ = end_;
    return fail_at_next("EOF while parsing a string");
  }
  out = 0;
  for (int i = 0; i < 4; ++i) {
    // The first character that is no hex digit is the one reported.
    const int h = hex_value(in_[pos_++]);
    if (h < 0) return fail_at_last("invalid escape");
    out = (out << 4) | static_cast<std::uint32_t>(h);
  }
  return true;
}

// Starts just after the opening quote and, on success, ends just after the closing one. Without
// escapes out is a view into the input; otherwise it views scratch_, which the next string with an
// escape overwrites, so a caller that reads on must copy it first.
bool JsonReader::read_string(std::string_view& out) {
  const std::size_t start = pos_;
  std::size_t segment = start;
  bool escaped = false;
  bool wide = false;  // holds bytes of multi-byte characters, checked at the closing quote
  const char* const base = in_.data();
  for (;;) {
    pos_ = static_cast<std::size_t>(plain_run_end(base + pos_, base + end_) - base);
    if (pos_ >= end_) return fail_at_next("EOF while parsing a string");
    const char b = in_[pos_];
    if (static_cast<unsigned char>(b) >= 0x80) {
      wide = true;
      while (pos_ < end_ && static_cast<unsigned char>(in_[pos_]) >= 0x80)
        ++pos_;
      continue;
    }
    if (b == '"') {
      if (wide && !valid_utf8(in_.substr(start, pos_ - start))) {
        ++pos_;
        return fail_at_last("invalid unicode code point");
      }
      if (escaped) {
        scratch_.append(in_.data() + segment, pos_ - segment);
        out = scratch_;
      } else {
        out = in_.substr(start, pos_ - start);
      }
      ++pos_;
      return true;
    }
    if (b != '\\') {
      ++pos_;
      return fail_at_last("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // scratch_ is cleared once, at the first escape, and then grows piece by piece: segment marks
    // the raw text not yet copied. For a\nb it gets a, then the line feed, then b at the closing
    // quote.
    if (!escaped) scratch_.clear();
    escaped = true;
    scratch_.append(in_.data() + segment, pos_ - segment);
    ++pos_;
    if (pos_ >= end_) return fail_at_next("EOF while parsing a string");
    switch (in_[pos_++]) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at_last("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          for (char expected : {'\\', 'u'}) {
            if (pos_ >= end_) return fail_at_next("EOF while parsing a string");
            if (in_[pos_++] != expected) return fail_at_last("unexpected end of hex escape");
          }
          std::uint32_t low = 0;
          if (!read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail_at_last("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return fail_at_last("invalid escape");
    }
    segment = pos_;
  }
}

// Must be called before the end of the input, as the first character is read unchecked. With
// want_value false the syntax alone is checked: out stays as it was and 1e999 passes, since no
// range test is made.
bool JsonReader::read_number(JsonNumber& out, bool want_value) {
  const std::size_t start = pos_;
  bool negative = false;
  if (in_[pos_] == '-') {
    negative = true;
    ++pos_;
    if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
  }
  std::uint64_t value = 0;
  bool too_long = false;
  if (in_[pos_] == '0') {
    ++pos_;
    if (pos_ < end_ && is_digit(in_[pos_])) return fail_at_next("invalid number");
  } else if (is_digit(in_[pos_])) {
    for (; pos_ < end_ && is_digit(in_[pos_]); ++pos_) {
      auto digit = static_cast<std::uint64_t>(in_[pos_] - '0');
      // Tested before multiplying, which could wrap. With value 1844674407370955161 a last digit
      // of 5 still fits, giving UINT64_MAX, and 6 does not. Once too_long is set, the result comes
      // from parse_f64 instead.
      if (value > (UINT64_MAX - digit) / 10) too_long = true;
      value = value * 10 + digit;
    }
  } else {
    ++pos_;
    return fail_at_last("invalid number");
  }
  bool fraction = false;
  if (pos_ < end_ && in_[pos_] == '.') {
    fraction = true;
    ++pos_;
    if (pos_ >= end_ || !is_digit(in_[pos_])) return fail_at_next("invalid number");
    while (pos_ < end_ && is_digit(in_[pos_]))
      ++pos_;
  }
  if (pos_ < end_ && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
    fraction = true;
    ++pos_;
    if (pos_ < end_ && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
    if (pos_ >= end_ || !is_digit(in_[pos_])) return fail_at_next("invalid number");
    while (pos_ < end_ && is_digit(in_[pos_]))
      ++pos_;
  }
  if (!want_value) return true;
  if (!fraction && !too_long) {
    if (!negative) {
      out.type = JsonNumber::U64;
      out.u = value;
    } else if (value == 0 || value > (1ull << 63)) {
      // -0 and integers below the 64-bit range are floats.
      out.type = JsonNumber::F64;
      out.f = -static_cast<double>(value);
    } else {
      out.type = JsonNumber::I64;
      // Negated as unsigned, because 2^63 has no positive int64_t: it stays 2^63 and converts to
      // the lowest int64_t.
      out.i = static_cast<std::int64_t>(0 - value);
    }
    return true;
  }
  double d = 0.0;
  if (json_number::parse_f64(in_.substr(start, pos_ - start), d) == json_number::Range::TooLarge)
    return fail_at_last("number out of range");
  out.type = JsonNumber::F64;
  out.f = d;
  return true;
}

bool JsonReader::read_short_f32(float& out) {
  const char* const base = in_.data();
  const char* const at = json_scan::short_f32_end(base + pos_, base + end_, out);
  if (at == nullptr) return false;
  pos_ = static_cast<std::size_t>(at - base);
  return true;
}

bool JsonReader::read_plain_u64(JsonNumber& out) {
  std::size_t p = pos_;
  std::uint64_t value = 0;
  if (in_[p] == '0') {
    ++p;
  } else {
    // Nineteen digits at most, as 9999999999999999999 still fits in 64 bits. A twentieth digit, a
    // fraction or an exponent makes the next test return false, with pos_ and out untouched.
    for (; p < end_ && is_digit(in_[p]) && p - pos_ < 19; ++p)
      value = value * 10 + static_cast<std::uint64_t>(in_[p] - '0');
  }
  if (p < end_ && (is_digit(in_[p]) || in_[p] == '.' || in_[p] == 'e' || in_[p] == 'E')) return false;
  out.type = JsonNumber::U64;
  out.u = value;
  pos_ = p;
  return true;
}

bool JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
    if (in_[pos_++] != expected) return fail_at_last("expected ident");
  }
  return true;
}

// Called before the bracket is consumed, so the error falls on it. The count is lowered before the
// test, so a depth_left_ of 3 lets two brackets open and refuses the third.
bool JsonReader::enter() {
  if (--depth_left_ == 0) return fail_at_next("recursion limit exceeded");
  return true;
}

// Counting the skips lets read_members see that a value was passed over without depth or number
// range checks, and give up its result.
bool JsonReader::skip_value() {
  ++skipped_;
  return skip_any(false);
}
bool JsonReader::keep_value() {
  return skip_any(true);
}

bool JsonReader::skip_any(bool limited) {
  // The open brackets are kept in a string rather than by recursion, so deep nesting does not use
  // up the call stack. This matters when limited is false and no depth limit applies.
  std::string open;  // the brackets we are inside, innermost last
  char c;
  for (;;) {
    if (!peek(c)) return fail_at_next("EOF while parsing a value");
    bool after_value = true;
    switch (c) {
      case 'n':
        advance();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        advance();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        advance();
        if (!parse_ident("alse")) return false;
        break;
      case '"': {
        advance();
        std::string_view s;
        if (!read_string(s)) return false;
        break;
      }
      case '[':
      case '{':
        if (limited && !enter()) return false;
        advance();
        open += c;
        after_value = false;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
        JsonNumber n;
        if (!read_number(n, limited)) return false;
      }
    }
    // Moves on to where the next value starts: it closes the brackets that end here, then takes
    // the comma and, in an object, the key and colon. In [[1],2], after the 1 it closes the inner
    // list, takes the comma and goes back for the 2.
    for (;;) {
      if (open.empty()) return true;
      const bool list = open.back() == '[';
      const char close = list ? ']' : '}';
      if (!peek(c)) return fail_at_next(list ? "EOF while parsing a list" : "EOF while parsing an object");
      if (c == close) {
        advance();
        open.pop_back();
        if (limited) leave();
        after_value = true;
        continue;
      }
      if (after_value) {
        if (c != ',') return fail_at_next(list ? "expected `,` or `]`" : "expected `,` or `}`");
        advance();
        if (!peek(c)) return fail_at_next("EOF while parsing a value");
        if (c == close) return fail_at_next("trailing comma");
      }
      if (!list) {
        if (c != '"') return fail_at_next("key must be a string");
        advance();
        std::string_view key;
        if (!read_string(key) || !colon()) return false;
      }
      break;
    }
  }
}

std::string JsonReader::describe(const JsonNumber& n) const {
  switch (n.type) {
    case JsonNumber::U64:
      return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::I64:
      return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::F64:
      break;
  }
  return "floating point `" + json_number::describe_f64(n.f) + "`";
}

// Scalars are read in full first, so a malformed one is reported as such rather than as a wrong
// type, and the message can quote its value.
bool JsonReader::invalid_type(std::string_view expected) {
  char c;
  if (!peek(c)) return fail_at_next("EOF while parsing a value");
  std::string found;
  switch (c) {
    case 'n':
      advance();
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      advance();
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      advance();
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      advance();
      std::string_view s;
      if (!read_string(s)) return false;
      found = "string " + quote_for_message(s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
      JsonNumber n;
      if (!read_number(n)) return false;
      found = describe(n);
    }
  }
  return fail_at_last("invalid type: " + found + ", expected " + std::string(expected));
}

int JsonReader::next_key(Members& m, std::string_view& key) {
  return next_key(m, key, {});
}

// Returns 1 for a key whose colon is still to come, 2 for a matched guess with the colon already
// taken, 0 at the closing brace, which is left for the caller, and -1 on error. As fail returns
// false, the conditionals on it give -1.
int JsonReader::next_key(Members& m, std::string_view& key, std::string_view guess) {
  char c;
  if (!peek(c)) return fail_at_next("EOF while parsing an object") ? 0 : -1;
  if (c == '}') return 0;
  if (m.first) {
    m.first = false;
  } else {
    if (c != ',') return fail_at_next("expected `,` or `}`") ? 0 : -1;
    advance();
    if (!peek(c)) return fail_at_next("EOF while parsing a value") ? 0 : -1;
    if (c == '}') return fail_at_next("trailing comma") ? 0 : -1;
  }
  if (c != '"') return fail_at_next("key must be a string") ? 0 : -1;
  const std::size_t n = guess.size();
  // The 3 counts the two quotes and the colon. For "type": n is 4, so p[4] is the quote, p[5] the
  // colon, and pos_ moves by 7. White space before the colon, or another key, leads to
  // read_string.
  if (n > 0 && end_ - pos_ >= n + 3) {
    const char* p = in_.data() + pos_ + 1;
    if (p[n] == '"' && p[n + 1] == ':' && json_detail::same_name(guess, {p, n})) {
      key = guess;
      pos_ += n + 3;
      return 2;
    }
  }
  advance();
  return read_string(key) ? 1 : -1;
}

bool JsonReader::colon() {
  char c;
  if (!peek(c)) return fail_at_next("EOF while parsing an object");
  if (c != ':') return fail_at_next("expected `:`");
  advance();
  return true;
}

int JsonReader::next_element(Elements& e) {
  char c;
  if (!peek(c)) return fail_at_next("EOF while parsing a list") ? 0 : -1;
  if (c == ']') return 0;
  if (e.first) {
    e.first = false;
    return 1;
  }
  if (c != ',') return fail_at_next("expected `,` or `]`") ? 0 : -1;
  advance();
  if (!peek(c)) return fail_at_next("EOF while parsing a value") ? 0 : -1;
  if (c == ']') return fail_at_next("trailing comma") ? 0 : -1;
  return 1;
}

// Called once taken elements have been read, to consume the closing bracket or refuse more. Read
// directly, a surplus element is an error on the spot; in a replay the surplus is counted first,
// so four elements where three were taken report invalid length 4, expected 3.
bool JsonReader::end_elements(Elements& e, std::size_t taken) {
  if (replaying()) {
    // A kept value was checked when it was read, so only its length is left to refuse.
    std::size_t extra = 0;
    while (next_element(e) == 1) {
      if (!skip_value()) return false;
      ++extra;
    }
    advance();
    if (extra == 0) return true;
    return fail_at_last("invalid length " + std::to_string(taken + extra) + ", expected " +
                        std::to_string(taken) +
                        (taken == 1 ? " element in sequence" : " elements in sequence"));
  }
  char c;
  if (!peek(c)) return fail_at_next("EOF while parsing a list");
  if (c == ']') {
    advance();
    return true;
  }
  if (c == ',') {
    advance();
    if (peek(c) && c == ']') return fail_at_next("trailing comma");
  }
  return fail_at_next("trailing characters");
}

}  // namespace qv
