#include "storage/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"

namespace qv {

namespace {

constexpr std::size_t kMaxF32Chars = 24;  // "-1.2345678e-38" and the like

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shortest round-trip digits and the decimal exponent of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

template <class F>
Digits shortest_digits(F v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  if (p < res.ptr) {
    int e = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    d.exponent = e;
  }
  return d;
}

// How a found float is shown in messages: the shortest digits, positional unless very
// large or small, always with a point or an exponent.
std::string describe_f64(double v) {
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "inf" : "-inf");
  Digits d = shortest_digits(v);
  const int n = static_cast<int>(d.digits.size());
  const int k = d.exponent - (n - 1);  // exponent of the last digit
  const int kk = n + k;
  std::string out = d.negative ? "-" : "";
  if (k >= 0 && kk <= 16) {
    out += d.digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += d.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (n > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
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

// Whether a number out of a float type's range is too large for it (rather than too small).
bool overflows(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && token[i] == '-') ++i;
  long magnitude = 0;  // decimal exponent of the first significant digit, before the exponent part
  bool significant = false;
  long int_digits = 0;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    if (token[i] != '0') significant = true;
    if (significant) ++int_digits;
  }
  if (significant) {
    magnitude = int_digits - 1;
  } else if (i < token.size() && token[i] == '.') {
    long zeros = 0;
    for (++i; i < token.size() && token[i] == '0'; ++i)
      ++zeros;
    magnitude = -zeros - 1;
  }
  while (i < token.size() && token[i] != 'e' && token[i] != 'E')
    ++i;
  long exponent = 0;
  if (i < token.size()) {
    ++i;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
    for (; i < token.size(); ++i)
      exponent = std::min(exponent * 10 + (token[i] - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

}  // namespace

static char* write_json_f32(char* o, float v) {
  if (v == 0.0f) {
    if (std::signbit(v)) *o++ = '-';
    std::memcpy(o, "0.0", 3);
    return o + 3;
  }
  // Whole numbers are common (sizes, positions) and need no digit search.
  if (std::fabs(v) < 1e7f && v == std::trunc(v)) {
    o = std::to_chars(o, o + 12, static_cast<std::int32_t>(v)).ptr;
    std::memcpy(o, ".0", 2);
    return o + 2;
  }
  // Saving writes many floats: work in stack buffers rather than strings.
  char sci[32];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* p = sci;
  if (*p == '-') *o++ = *p++;
  char digits[16];
  int n = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  int e = 0;
  if (p < end) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < end; ++p)
      e = e * 10 + (*p - '0');
    if (negative) e = -e;
  }
  auto put = [&](const char* from, int count) {
    std::memcpy(o, from, static_cast<std::size_t>(count));
    o += count;
  };
  auto zeros = [&](int count) {
    std::memset(o, '0', static_cast<std::size_t>(count));
    o += count;
  };
  if (e >= -6 && e <= 12) {
    if (e < 0) {
      put("0.", 2);
      zeros(-e - 1);
      put(digits, n);
    } else if (e < n - 1) {
      put(digits, e + 1);
      *o++ = '.';
      put(digits + e + 1, n - e - 1);
    } else {
      put(digits, n);
      zeros(e - n + 1);
      put(".0", 2);
    }
  } else {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      put(digits + 1, n - 1);
    }
    *o++ = 'e';
    *o++ = e < 0 ? '-' : '+';
    o = std::to_chars(o, o + 8, e < 0 ? -e : e).ptr;
  }
  return o;
}

void append_json_f32(std::string& out, float v) {
  char text[kMaxF32Chars];
  out.append(text, static_cast<std::size_t>(write_json_f32(text, v) - text));
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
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

JsonReader JsonReader::replay(std::string_view whole, std::size_t begin, std::size_t end,
                              std::size_t pinned_error_at) {
  JsonReader r(whole);
  r.pos_ = begin;
  r.end_ = end;
  r.pinned_ = static_cast<std::ptrdiff_t>(pinned_error_at);
  return r;
}

bool JsonReader::peek(char& c) {
  while (pos_ < end_ && is_space(in_[pos_]))
    ++pos_;
  if (pos_ >= end_) return false;
  c = in_[pos_];
  return true;
}

bool JsonReader::at_end() {
  char c;
  return !peek(c);
}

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

bool JsonReader::fail_at_next(std::string message) {
  auto at =
      pos_ < in_.size() ? static_cast<std::ptrdiff_t>(pos_) : static_cast<std::ptrdiff_t>(in_.size()) - 1;
  return fail(at, std::move(message));
}

bool JsonReader::fail_at_last(std::string message) {
  return fail(static_cast<std::ptrdiff_t>(pos_) - 1, std::move(message));
}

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

bool JsonReader::read_string(std::string_view& out) {
  const std::size_t start = pos_;
  std::size_t segment = start;
  bool escaped = false;
  for (;;) {
    while (pos_ < end_) {
      auto b = static_cast<unsigned char>(in_[pos_]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++pos_;
    }
    if (pos_ >= end_) return fail_at_next("EOF while parsing a string");
    const char b = in_[pos_];
    if (b == '"') {
      if (!valid_utf8(in_.substr(start, pos_ - start))) {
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
      out.i = static_cast<std::int64_t>(0 - value);
    }
    return true;
  }
  std::string_view token = in_.substr(start, pos_ - start);
  double d = 0.0;
  auto res = std::from_chars(token.data(), token.data() + token.size(), d);
  if (res.ec == std::errc::result_out_of_range) {
    if (overflows(token)) return fail_at_last("number out of range");
    d = negative ? -0.0 : 0.0;
  }
  out.type = JsonNumber::F64;
  out.f = d;
  return true;
}

bool JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
    if (in_[pos_++] != expected) return fail_at_last("expected ident");
  }
  return true;
}

bool JsonReader::enter() {
  if (--depth_left_ == 0) return fail_at_next("recursion limit exceeded");
  return true;
}

bool JsonReader::skip_value() {
  return skip_any(false);
}
bool JsonReader::keep_value() {
  return skip_any(true);
}

bool JsonReader::skip_any(bool limited) {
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
  return "floating point `" + describe_f64(n.f) + "`";
}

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

// ---------------------------------------------------------------------------------------
// Writer

JsonWriter::JsonWriter(JsonLayout layout, std::size_t reserve) : pretty_(layout == JsonLayout::Pretty) {
  out_.resize(std::max<std::size_t>(reserve, 16));
  levels_.reserve(16);
}

void JsonWriter::grow(std::size_t n) {
  out_.resize(std::max(out_.size() * 2, len_ + n));
}

void JsonWriter::newline_indent(std::size_t depth) {
  char* o = room(1 + 2 * depth);
  *o = '\n';
  std::memset(o + 1, ' ', 2 * depth);
  len_ += 1 + 2 * depth;
}

void JsonWriter::text_key(std::string_view name) {
  end_at(separate(levels_.back(), 0));
  escaped(name);
  put(pretty_ ? ": " : ":");
}

void JsonWriter::begin_object() {
  before_value();
  put("{");
  levels_.push_back({false, 0});
}

void JsonWriter::begin_array() {
  before_value();
  put("[");
  levels_.push_back({true, 0});
}

void JsonWriter::end_object() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0 && pretty_) newline_indent(levels_.size());
  put("}");
}

void JsonWriter::end_array() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0 && pretty_) newline_indent(levels_.size());
  put("]");
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::boolean(bool v) {
  before_value();
  put(v ? "true" : "false");
}

void JsonWriter::u64(std::uint64_t v) {
  before_value();
  char* o = room(24);
  end_at(std::to_chars(o, o + 24, v).ptr);
}

void JsonWriter::i64(std::int64_t v) {
  before_value();
  char* o = room(24);
  end_at(std::to_chars(o, o + 24, v).ptr);
}

void JsonWriter::f32(float v) {
  before_value();
  end_at(write_json_f32(room(kMaxF32Chars), v));
}

void JsonWriter::string(std::string_view v) {
  before_value();
  escaped(v);
}

void JsonWriter::escaped(std::string_view v) {
  char* o = room(2 + 6 * v.size());  // every byte may become \u00XX
  *o++ = '"';
  for (char c : v) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != '"' && b != '\\') {
      *o++ = c;
      continue;
    }
    *o++ = '\\';
    switch (b) {
      case '"':
        *o++ = '"';
        break;
      case '\\':
        *o++ = '\\';
        break;
      case '\b':
        *o++ = 'b';
        break;
      case '\t':
        *o++ = 't';
        break;
      case '\n':
        *o++ = 'n';
        break;
      case '\f':
        *o++ = 'f';
        break;
      case '\r':
        *o++ = 'r';
        break;
      default: {
        static const char hex[] = "0123456789abcdef";
        std::memcpy(o, "u00", 3);
        o[3] = hex[b >> 4];
        o[4] = hex[b & 0xF];
        o += 5;
      }
    }
  }
  *o++ = '"';
  end_at(o);
}

void JsonWriter::fail(std::string message) {
  if (!error_) error_ = std::move(message);
}

Result<std::string> JsonWriter::finish() && {
  if (error_) return Error{std::move(*error_)};
  out_.resize(len_);
  return std::move(out_);
}

// ---------------------------------------------------------------------------------------
// Codecs

bool JsonCodec<bool>::read(JsonReader& r, bool& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c == 't' || c == 'f') {
    r.advance();
    out = c == 't';
    return r.parse_ident(out ? "rue" : "alse");
  }
  return r.invalid_type("a boolean");
}

namespace json_detail {

bool read_integer(JsonReader& r, std::int64_t min, std::uint64_t max, std::string_view name, JsonNumber& n) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return r.invalid_type(name);
  if (!r.read_number(n)) return false;
  if (n.type == JsonNumber::F64)
    return r.fail_at_last("invalid type: " + r.describe(n) + ", expected " + std::string(name));
  if ((n.type == JsonNumber::U64 && n.u > max) || (n.type == JsonNumber::I64 && n.i < min))
    return r.fail_at_last("invalid value: " + r.describe(n) + ", expected " + std::string(name));
  return true;
}

bool read_integer_key(JsonReader& r, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  r.advance();  // the opening quote
  char c;
  if (!r.raw(c) || (c != '-' && !is_digit(c)))
    return r.fail_at_last("invalid value: expected key to be a number in quotes");
  JsonNumber n;
  if (!read_integer(r, 0, max, name, n)) return false;
  if (!r.raw(c) || c != '"') return r.fail_at_next("expected `\"`");
  r.advance();
  out = n.u;
  return true;
}

std::string expected_names(const std::string_view* names, std::size_t count) {
  auto quoted = [](std::string_view s) { return "`" + std::string(s) + "`"; };
  if (count == 1) return quoted(names[0]);
  if (count == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

bool read_named(JsonReader& r, const std::string_view* names, std::size_t count, std::size_t& index) {
  auto find = [&](std::string_view s) {
    for (index = 0; index < count; ++index)
      if (names[index] == s) return true;
    return r.fail_at_last("unknown variant `" + std::string(s) + "`, expected " +
                          expected_names(names, count));
  };
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  std::string_view s;
  if (c == '"') {
    r.advance();
    return r.read_string(s) && find(s);
  }
  if (r.replaying()) {
    // A kept value: an object of exactly one entry whose value is null or {}.
    if (c != '{') return r.invalid_type("string or map");
    r.advance();
    JsonReader::Members m;
    std::size_t entries = 0;
    std::string name;
    std::size_t value_at = 0;
    std::string_view key;
    while (r.next_key(m, key) == 1) {
      if (entries++ == 0) name = key;
      r.colon();
      r.peek(c);
      if (entries == 1) value_at = r.offset();
      r.skip_value();
    }
    r.advance();
    const std::size_t end_at = r.offset();
    if (entries != 1) return r.fail_at_last("invalid value: map, expected map with a single key");
    if (!find(name)) return false;
    r.seek(value_at);
    r.peek(c);
    bool unit = c == 'n';
    if (c == '{') {
      r.advance();
      unit = r.peek(c) && c == '}';
      r.seek(value_at);
    }
    if (!unit) return r.invalid_type("unit");
    r.seek(end_at);
    return true;
  }
  if (c != '{') return r.fail_at_next("expected value");
  if (!r.enter()) return false;
  r.advance();
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c == '}') return r.fail_at_next("expected value");
  if (c != '"') return r.fail_at_next("key must be a string");
  r.advance();
  if (!r.read_string(s) || !find(s) || !r.colon()) return false;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != 'n') return r.invalid_type("unit");
  r.advance();
  if (!r.parse_ident("ull")) return false;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing an object");
  if (c != '}') return r.fail_at_last("expected value");
  r.advance();
  r.leave();
  return true;
}

std::string length_text(std::string_view record, std::size_t fields) {
  return "struct " + std::string(record) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

}  // namespace json_detail

bool JsonCodec<float>::read(JsonReader& r, float& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return r.invalid_type("f32");
  const std::size_t start = r.offset();
  JsonNumber syntax;
  if (!r.read_number(syntax, false)) return false;
  // From the digits straight to the nearest float: through a double a number near a tie of
  // two floats would be rounded twice, and to the wrong one.
  const std::string_view token = r.input().substr(start, r.offset() - start);
  const char* end = token.data() + token.size();
  if (std::from_chars(token.data(), end, out).ec != std::errc::result_out_of_range) return true;
  const bool negative = token.front() == '-';
  if (!overflows(token)) {
    out = negative ? -0.0f : 0.0f;
    return true;
  }
  double d = 0.0;
  if (std::from_chars(token.data(), end, d).ec == std::errc::result_out_of_range)
    return r.fail_at_last("number out of range");
  out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return true;
}

void JsonCodec<float>::write(JsonWriter& w, float v) {
  // A non-finite number would be written as null, which no reader takes back: refuse the
  // document instead, so the file on disk stays whole.
  if (!std::isfinite(v)) {
    w.fail("can't save a number that is not finite");
    w.null();
    return;
  }
  w.f32(v);
}

bool JsonCodec<std::string>::read(JsonReader& r, std::string& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '"') return r.invalid_type("a string");
  r.advance();
  std::string_view s;
  if (!r.read_string(s)) return false;
  out.assign(s);
  return true;
}

bool JsonCodec<std::filesystem::path>::read(JsonReader& r, std::filesystem::path& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '"') return r.invalid_type("path string");
  r.advance();
  std::string_view s;
  if (!r.read_string(s)) return false;
  out = std::filesystem::path(std::string(s));
  return true;
}

void JsonCodec<std::filesystem::path>::write(JsonWriter& w, const std::filesystem::path& v) {
  const std::string& s = v.native();
  if (!valid_utf8(s)) {
    w.fail("path contains invalid UTF-8 characters");
    w.null();
    return;
  }
  w.string(s);
}

}  // namespace qv
