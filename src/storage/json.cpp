/*
 * Codecs for scalars, strings, paths and enum names. The readers choose by the first byte of a
 * value and leave the token itself to JsonReader, which records the error while false travels up
 * through the callers. The writers report a value they can't save by failing the whole document.
 */
#include "storage/json.h"

#include <cmath>
#include <limits>

#include "storage/json_number.h"

namespace qv {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool JsonCodec<bool>::read(JsonReader& r, bool& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c == 't' || c == 'f') {
    r.advance();
    out = c == 't';
    // `out` is set before the rest of the word is checked, so it means something only when this
    // returns true.
    return r.parse_ident(out ? "rue" : "alse");
  }
  return r.invalid_type("a boolean");
}

namespace json_detail {

bool read_integer(JsonReader& r, std::int64_t min, std::uint64_t max, std::string_view name, JsonNumber& n) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return r.invalid_type(name);
  // The plain path consumes nothing when it declines, so read_number can start again at the same
  // digit; a minus sign goes there directly.
  if (!(c != '-' && r.read_plain_u64(n)) && !r.read_number(n)) return false;
  if (n.type == JsonNumber::F64)
    return r.fail_at_last("invalid type: " + r.describe(n) + ", expected " + std::string(name));
  // Each bound has its own representation: for a u8, 256 held as U64 fails against max 255, and -1
  // held as I64 fails against min 0.
  if ((n.type == JsonNumber::U64 && n.u > max) || (n.type == JsonNumber::I64 && n.i < min))
    return r.fail_at_last("invalid value: " + r.describe(n) + ", expected " + std::string(name));
  return true;
}

bool read_integer_key(JsonReader& r, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  r.advance();  // the opening quote
  char c;
  // Looks at the raw byte because peek would skip white space: a key such as `" 5"` is refused
  // here, and `"5 "` at the closing quote below.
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

// Takes a name either as a string or as the single key of an object whose value is null, so
// `"Pen"` and `{"Pen": null}` give the same index. `index` is meaningful only when this returns
// true.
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
      // Copied, because reading a later key may overwrite the view. Further entries are still
      // walked, so the entry count is judged before the name.
      if (entries++ == 0) name = key;
      r.colon();
      // Moves past white space, so that the offset kept for the first entry is that of its value's
      // first byte.
      r.peek(c);
      if (entries == 1) value_at = r.offset();
      r.skip_value();
    }
    r.advance();
    // The value is examined after the name, which means seeking back into the object; this offset
    // lets the reader continue behind the closing brace.
    const std::size_t end_at = r.offset();
    if (entries != 1) return r.fail_at_last("invalid value: map, expected map with a single key");
    if (!find(name)) return false;
    r.seek(value_at);
    r.peek(c);
    bool unit = c == 'n';
    if (c == '{') {
      r.advance();
      unit = r.peek(c) && c == '}';
      // Back to the opening brace, so that a refusal below describes the whole object and not its
      // inside.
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
  // The name is looked up before the colon is read, so an unknown name is the error reported even
  // if the colon is missing too.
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

// Gives, for example, "struct Adjust with 3 elements", the expected part of the error for a record
// given as too short an array.
std::string length_text(std::string_view record, std::size_t fields) {
  return "struct " + std::string(record) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

}  // namespace json_detail

bool JsonCodec<float>::read(JsonReader& r, float& out) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return r.invalid_type("f32");
  if (r.read_short_f32(out)) return true;
  const std::size_t start = r.offset();
  JsonNumber syntax;
  // Checks the syntax only and moves to the token's end; the value comes from the same bytes
  // below.
  if (!r.read_number(syntax, false)) return false;
  // From the digits straight to the nearest float: through a double a number near a tie of
  // two floats would be rounded twice, and to the wrong one.
  const std::string_view token = r.input().substr(start, r.offset() - start);
  if (json_number::short_f32(token, out)) return true;
  if (json_number::parse_f32(token, out) != json_number::Range::TooLarge) return true;
  // Too large for a float is an infinity; too large for a double too, an error.
  double d = 0.0;
  // 1e39 is beyond a float but fits a double, so it is accepted; 1e400 fits neither and ends here.
  if (json_number::parse_f64(token, d) == json_number::Range::TooLarge)
    return r.fail_at_last("number out of range");
  return true;
}

void JsonCodec<float>::write(JsonWriter& w, float v) {
  // A non-finite number would be written as null, which no reader takes back: refuse the
  // document instead, so the file on disk stays whole.
  if (!std::isfinite(v)) {
    w.fail("can't save a number that is not finite");
    // Still fills the value's place, so the callers can finish their arrays and objects as usual;
    // finish then yields the error.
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
  // The view lasts only until the next string is read, so the bytes are copied out.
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
  // A POSIX path may hold arbitrary bytes, while JSON text has to be UTF-8: a name ending in a
  // lone 0xE9 byte fails the document.
  if (!valid_utf8(s)) {
    w.fail("path contains invalid UTF-8 characters");
    w.null();
    return;
  }
  w.string(s);
}

}  // namespace qv
