#pragma once

// The codec of every JSON file the program reads or writes. Records declare their fields
// once (a `JsonSchema` specialisation); the generic reader and writer below do the rest.
// Reading is one pass straight into the fields, without a tree of values.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/vec2.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// Reader

struct JsonNumber {
  enum Type { U64, I64, F64 } type = U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

struct JsonReadError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;

  std::string text() const;  // "{message} at line {line} column {column}"
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view input);

  // A reader over part of `whole` (a value kept for later), whose errors all report
  // `pinned_error_at`, and whose over-long lists are counted rather than refused at once.
  static JsonReader replay(std::string_view whole, std::size_t begin, std::size_t end,
                           std::size_t pinned_error_at);

  // Skips white space; false at the end of the input. Inline: most tokens follow no space.
  bool peek(char& c) {
    if (pos_<end_&& static_cast<unsigned char>(in_[pos_])> ' ') {
      c = in_[pos_];
      return true;
    }
    // The one space after a key's colon.
    if (pos_ + 1 < end_ && in_[pos_] == ' ' && static_cast<unsigned char>(in_[pos_ + 1]) > ' ') {
      c = in_[++pos_];
      return true;
    }
    return peek_past_space(c);
  }
  void advance() { ++pos_; }
  std::size_t offset() const { return pos_; }
  bool at_end();

  // Errors. Each returns false so that callers can `return r.fail...`.
  // At the next byte (the last one at the end of the input):
  bool fail_at_next(std::string message);
  // At the last byte consumed:
  bool fail_at_last(std::string message);
  bool failed() const { return failed_; }
  JsonReadError error() const;

  // Tokens. Strings are read after their opening quote has been consumed; the view stays
  // valid until the next string is read.
  bool read_string(std::string_view& out);
  // At "-" or a digit. Without `want_value` only the syntax is checked.
  bool read_number(JsonNumber& out, bool want_value = true);
  // At "-" or a digit: a float of a short form (see json_number::short_f32), read in one
  // pass. False, with nothing consumed, for any other token, well-formed or not.
  bool read_short_f32(float& out);
  // At a digit: a whole number of up to 19 digits, as read_number gives it (U64). False,
  // with nothing consumed, for any other token.
  bool read_plain_u64(JsonNumber& out);
  bool parse_ident(std::string_view rest);  // after the first letter
  bool skip_value();                        // any well-formed value, nested without limit
  bool keep_value();  // like skip_value, but within the depth limit and with numbers in range

  // "invalid type: {found}, expected {expected}", reading the found value first.
  bool invalid_type(std::string_view expected);
  std::string describe(const JsonNumber& n) const;

  // Nesting of arrays and objects read into records.
  bool enter();
  void leave() { ++depth_left_; }
  // Consumes the "[" or "{" a value of `expected` must start with, counting the level.
  bool open(char bracket, std::string_view expected) {
    char c;
    if (!peek(c)) return fail_at_next("EOF while parsing a value");
    if (c != bracket) return invalid_type(expected);
    if (!enter()) return false;
    advance();
    return true;
  }

  // Objects: after "{" is consumed. next_key gives 1 with a key, 0 at "}" (not consumed).
  struct Members {
    bool first = true;
  };
  int next_key(Members& m, std::string_view& key);
  // Like next_key, but gives 2 with the colon consumed too when the key is exactly `guess`
  // in plain bytes with the colon right after it, as saved files write the declared fields.
  int next_key(Members& m, std::string_view& key, std::string_view guess);
  bool colon();

  // Arrays: after "[" is consumed. next_element gives 1 when an element follows, 0 at "]"
  // (not consumed).
  struct Elements {
    bool first = true;
  };
  int next_element(Elements& e);
  // After the last element a fixed-length list or record takes: consumes "]", refusing
  // more elements.
  bool end_elements(Elements& e, std::size_t taken);

  // A place to come back to when a quicker way of reading a value turns out not to apply.
  // Taken while no error has been reported; going back forgets any error since.
  struct Checkpoint {
    std::size_t pos;
    int depth_left;
    std::size_t skipped;
  };
  Checkpoint checkpoint() const { return {pos_, depth_left_, skipped_}; }
  void restore(const Checkpoint& c) {
    pos_ = c.pos;
    depth_left_ = c.depth_left;
    skipped_ = c.skipped;
    failed_ = false;
    error_at_ = -1;
    message_.clear();
  }
  // How many values skip_value has passed over, unchecked for depth and number range.
  std::size_t skipped() const { return skipped_; }

  bool replaying() const { return pinned_ >= 0; }
  std::string_view input() const { return in_; }
  // The byte at the read position, without skipping white space.
  bool raw(char& c) const {
    if (pos_ >= end_) return false;
    c = in_[pos_];
    return true;
  }
  void seek(std::size_t offset) { pos_ = offset; }
  // Takes over the error of a reader over the same input.
  bool adopt(const JsonReader& other);

 private:
  bool peek_past_space(char& c);
  bool fail(std::ptrdiff_t at, std::string message);
  bool read_hex4(std::uint32_t& out);
  bool skip_any(bool limited);

  std::string_view in_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  int depth_left_ = 128;
  std::size_t skipped_ = 0;
  std::ptrdiff_t pinned_ = -1;
  bool failed_ = false;
  std::ptrdiff_t error_at_ = -1;
  std::string message_;
  std::string scratch_;
};

// ---------------------------------------------------------------------------------------
// Writer

enum class JsonLayout { Pretty, Compact };

class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout, std::size_t reserve = 128);

  void begin_object();
  // Written as it stands: keys are field names and numbers, which need no escaping.
  void key(std::string_view name);
  // A key that may need escaping.
  void text_key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  void null();
  void boolean(bool v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f32(float v);
  void string(std::string_view v);

  // The first failure wins; a failed document yields no bytes.
  void fail(std::string message);
  Result<std::string> finish() &&;

 private:
  void before_value();
  void newline_indent(std::size_t depth);
  struct Level;
  char* separate(Level& level, std::size_t extra);
  // Space for n more bytes at the end of the document.
  char* room(std::size_t n) {
    if (out_.size() - len_ < n) grow(n);
    return out_.data() + len_;
  }
  void end_at(char* end) { len_ = static_cast<std::size_t>(end - out_.data()); }
  void grow(std::size_t n);
  // Mostly one to five bytes of punctuation or a literal: a loop beats a library call.
  void put(std::string_view s) {
    char* o = room(s.size());
    for (char c : s)
      *o++ = c;
    len_ += s.size();
  }
  void escaped(std::string_view s);  // a string in quotes

  struct Level {
    bool array;
    std::size_t count;
  };
  // One growing buffer, sized ahead of the document; the first len_ bytes are written.
  std::string out_;
  std::size_t len_ = 0;
  std::vector<Level> levels_;
  bool pretty_;
  std::optional<std::string> error_;
};

// Hot paths of the writer, inline: a board writes a few hundred thousand tokens.
// The separator, line break and indent before a member or element, in one step.
inline char* JsonWriter::separate(Level& level, std::size_t extra) {
  const std::size_t indent = pretty_ ? 1 + 2 * levels_.size() : 0;
  char* o = room(1 + indent + extra);
  if (level.count++ > 0) *o++ = ',';
  if (pretty_) {
    *o++ = '\n';
    for (std::size_t i = 1; i < indent; ++i)
      *o++ = ' ';
  }
  return o;
}

inline void JsonWriter::before_value() {
  if (levels_.empty() || !levels_.back().array) return;
  end_at(separate(levels_.back(), 0));
}

inline void JsonWriter::key(std::string_view name) {
  char* o = separate(levels_.back(), name.size() + 4);
  *o++ = '"';
  for (char c : name)
    *o++ = c;  // names are short: a loop beats a library call
  *o++ = '"';
  *o++ = ':';
  if (pretty_) *o++ = ' ';
  end_at(o);
}

// Shortest round-trip form of a 32-bit float, as saved files write it.
void append_json_f32(std::string& out, float v);
bool valid_utf8(std::string_view s);

// ---------------------------------------------------------------------------------------
// Codecs: `static bool read(JsonReader&, T&)` and `static void write(JsonWriter&, const T&)`.

template <class T, class = void>
struct JsonCodec;

template <>
struct JsonCodec<bool> {
  static bool read(JsonReader& r, bool& out);
  static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

namespace json_detail {
bool read_integer(JsonReader& r, std::int64_t min, std::uint64_t max, std::string_view name, JsonNumber& out);
}

template <class Int>
struct JsonCodec<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
  static constexpr std::string_view name() {
    if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
    if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
    if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
    if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
    if constexpr (std::is_same_v<Int, std::int8_t>) return "i8";
    if constexpr (std::is_same_v<Int, std::int16_t>) return "i16";
    if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
    if constexpr (std::is_same_v<Int, std::int64_t>) return "i64";
  }
  static bool read(JsonReader& r, Int& out) {
    JsonNumber n;
    if (!json_detail::read_integer(r, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max(),
                                   name(), n))
      return false;
    out = n.type == JsonNumber::U64 ? static_cast<Int>(n.u) : static_cast<Int>(n.i);
    return true;
  }
  static void write(JsonWriter& w, Int v) {
    if constexpr (std::is_signed_v<Int>)
      w.i64(v);
    else
      w.u64(v);
  }
};

template <>
struct JsonCodec<float> {
  static bool read(JsonReader& r, float& out);
  static void write(JsonWriter& w, float v);
};

template <>
struct JsonCodec<std::string> {
  static bool read(JsonReader& r, std::string& out);
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct JsonCodec<std::filesystem::path> {
  static bool read(JsonReader& r, std::filesystem::path& out);
  static void write(JsonWriter& w, const std::filesystem::path& v);
};

template <class T>
struct JsonCodec<std::optional<T>> {
  static bool read(JsonReader& r, std::optional<T>& out) {
    char c;
    if (r.peek(c) && c == 'n') {
      r.advance();
      if (!r.parse_ident("ull")) return false;
      out.reset();
      return true;
    }
    out.emplace();
    return JsonCodec<T>::read(r, *out);
  }
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v)
      JsonCodec<T>::write(w, *v);
    else
      w.null();
  }
};

template <class T>
struct JsonCodec<std::vector<T>> {
  static bool read(JsonReader& r, std::vector<T>& out) {
    if (!r.open('[', "a sequence")) return false;
    out.clear();
    JsonReader::Elements e;
    for (;;) {
      int k = r.next_element(e);
      if (k < 0) return false;
      if (k == 0) break;
      if (!JsonCodec<T>::read(r, out.emplace_back())) return false;
    }
    r.advance();
    r.leave();
    return true;
  }
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& e : v)
      JsonCodec<T>::write(w, e);
    w.end_array();
  }
};

namespace json_detail {

// A fixed-length list of like values: std::array<T, N> or Vec2.
template <class T, std::size_t N, class Get>
bool read_fixed(JsonReader& r, Get&& element) {
  static constexpr std::string_view expected[] = {"", "an array of length 1", "an array of length 2",
                                                  "an array of length 3", "an array of length 4"};
  static_assert(N >= 1 && N <= 4);
  if (!r.open('[', expected[N])) return false;
  JsonReader::Elements e;
  for (std::size_t i = 0; i < N; ++i) {
    int k = r.next_element(e);
    if (k < 0) return false;
    if (k == 0) {
      r.advance();
      return r.fail_at_last("invalid length " + std::to_string(i) + ", expected " + std::string(expected[N]));
    }
    if (!JsonCodec<T>::read(r, element(i))) return false;
  }
  if (!r.end_elements(e, N)) return false;
  r.leave();
  return true;
}

}  // namespace json_detail

template <class T, std::size_t N>
struct JsonCodec<std::array<T, N>> {
  static bool read(JsonReader& r, std::array<T, N>& out) {
    return json_detail::read_fixed<T, N>(r, [&](std::size_t i) -> T& { return out[i]; });
  }
  static void write(JsonWriter& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& e : v)
      JsonCodec<T>::write(w, e);
    w.end_array();
  }
};

template <>
struct JsonCodec<Vec2> {
  static bool read(JsonReader& r, Vec2& out) {
    return json_detail::read_fixed<float, 2>(r,
                                             [&](std::size_t i) -> float& { return i == 0 ? out.x : out.y; });
  }
  static void write(JsonWriter& w, Vec2 v) {
    w.begin_array();
    JsonCodec<float>::write(w, v.x);
    JsonCodec<float>::write(w, v.y);
    w.end_array();
  }
};

// A pair of unlike values, written as a two-element array.
template <class A, class B>
struct JsonCodec<std::pair<A, B>> {
  static bool read(JsonReader& r, std::pair<A, B>& out) {
    if (!r.open('[', "a tuple of size 2")) return false;
    JsonReader::Elements e;
    for (std::size_t i = 0; i < 2; ++i) {
      int k = r.next_element(e);
      if (k < 0) return false;
      if (k == 0) {
        r.advance();
        return r.fail_at_last("invalid length " + std::to_string(i) + ", expected a tuple of size 2");
      }
      if (!(i == 0 ? JsonCodec<A>::read(r, out.first) : JsonCodec<B>::read(r, out.second))) return false;
    }
    if (!r.end_elements(e, 2)) return false;
    r.leave();
    return true;
  }
  static void write(JsonWriter& w, const std::pair<A, B>& v) {
    w.begin_array();
    JsonCodec<A>::write(w, v.first);
    JsonCodec<B>::write(w, v.second);
    w.end_array();
  }
};

// ---------------------------------------------------------------------------------------
// Named values: enumerations without payload, saved as the name.

template <class E>
struct JsonNames;  // specialise with `static constexpr std::array<std::string_view, N> names`

namespace json_detail {
std::string expected_names(const std::string_view* names, std::size_t count);
// Reads a name and gives its index.
bool read_named(JsonReader& r, const std::string_view* names, std::size_t count, std::size_t& index);
}  // namespace json_detail

template <class E>
struct JsonCodec<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(JsonNames<E>::names)>>> {
  static bool read(JsonReader& r, E& out) {
    constexpr auto& names = JsonNames<E>::names;
    std::size_t index = 0;
    if (!json_detail::read_named(r, names.data(), names.size(), index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static void write(JsonWriter& w, E v) {
    constexpr auto& names = JsonNames<E>::names;
    auto index = static_cast<std::size_t>(v);
    w.string(index < names.size() ? names[index] : std::string_view());
  }
};

// ---------------------------------------------------------------------------------------
// Maps from a small unsigned integer to a value, keyed by the decimal number in quotes.

namespace json_detail {
bool read_integer_key(JsonReader& r, std::uint64_t max, std::string_view name, std::uint64_t& out);
}

template <class K, class V>
struct JsonCodec<std::map<K, V>, std::enable_if_t<std::is_unsigned_v<K>>> {
  static bool read(JsonReader& r, std::map<K, V>& out) {
    if (!r.open('{', "a map")) return false;
    out.clear();
    char c;
    for (bool first = true;; first = false) {
      // Keys are numbers here, so the usual key reader does not apply.
      if (!r.peek(c)) return r.fail_at_next("EOF while parsing an object");
      if (c == '}') break;
      if (!first) {
        if (c != ',') return r.fail_at_next("expected `,` or `}`");
        r.advance();
        if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
        if (c == '}') return r.fail_at_next("trailing comma");
      }
      if (c != '"') return r.fail_at_next("key must be a string");
      std::uint64_t key = 0;
      if (!json_detail::read_integer_key(r, std::numeric_limits<K>::max(), JsonCodec<K>::name(), key))
        return false;
      if (!r.colon()) return false;
      V value{};
      if (!JsonCodec<V>::read(r, value)) return false;
      out.insert_or_assign(static_cast<K>(key), std::move(value));
    }
    r.advance();
    r.leave();
    return true;
  }
  static void write(JsonWriter& w, const std::map<K, V>& v) {
    w.begin_object();
    for (const auto& [key, value] : v) {
      w.key(std::to_string(key));
      JsonCodec<V>::write(w, value);
    }
    w.end_object();
  }
};

// Maps from a text to a value; a key given twice keeps the later value. Written in key
// order, so the same map always gives the same bytes.
template <class V>
struct JsonCodec<std::unordered_map<std::string, V>> {
  static bool read(JsonReader& r, std::unordered_map<std::string, V>& out) {
    if (!r.open('{', "a map")) return false;
    out.clear();
    JsonReader::Members m;
    std::string_view key;
    for (;;) {
      int k = r.next_key(m, key);
      if (k < 0) return false;
      if (k == 0) break;
      std::string name(key);
      V value{};
      if (!r.colon() || !JsonCodec<V>::read(r, value)) return false;
      out.insert_or_assign(std::move(name), std::move(value));
    }
    r.advance();
    r.leave();
    return true;
  }
  static void write(JsonWriter& w, const std::unordered_map<std::string, V>& v) {
    std::vector<const typename std::unordered_map<std::string, V>::value_type*> entries;
    entries.reserve(v.size());
    for (const auto& entry : v)
      entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    w.begin_object();
    for (const auto* entry : entries) {
      w.text_key(entry->first);
      JsonCodec<V>::write(w, entry->second);
    }
    w.end_object();
  }
};

// ---------------------------------------------------------------------------------------
// Records

enum class JsonNeed { Required, Default };

template <class T, class M>
struct JsonField {
  using Record = T;
  using Member = M;
  std::string_view name;
  M T::*member;
  JsonNeed need;
  bool (*write_if)(const M&);  // nullptr: always written
};

template <class T, class M>
constexpr JsonField<T, M> required(std::string_view name, M T::*member) {
  return {name, member, JsonNeed::Required, nullptr};
}

// Takes the record's own default when absent; written when `write_if` says so (always by default).
template <class T, class M>
constexpr JsonField<T, M> defaulted(std::string_view name, M T::*member,
                                    bool (*write_if)(const M&) = nullptr) {
  return {name, member, JsonNeed::Default, write_if};
}

// Specialise with `static constexpr std::string_view name` and `static constexpr auto fields`
// (a std::tuple of JsonField), in the saved order.
template <class T>
struct JsonSchema;

namespace json_detail {

template <class T>
using FieldsOf = std::remove_cvref_t<decltype(JsonSchema<T>::fields)>;

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<FieldsOf<T>>;

template <class T>
constexpr auto field_names() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
                    JsonSchema<T>::fields);
}

std::string length_text(std::string_view record, std::size_t fields);

template <class T, std::size_t I>
bool read_one_field(JsonReader& r, T& out) {
  return JsonCodec<typename std::tuple_element_t<I, FieldsOf<T>>::Member>::read(
      r, out.*(std::get<I>(JsonSchema<T>::fields).member));
}

template <class T, std::size_t... I>
bool read_field(JsonReader& r, T& out, std::size_t index, std::index_sequence<I...>) {
  if constexpr (sizeof...(I) == 0) {
    return false;  // records without fields are never asked for one
  } else {
    // One indirect call rather than a test per field.
    static constexpr bool (*readers[])(JsonReader&, T&) = {&read_one_field<T, I>...};
    return readers[index](r, out);
  }
}

// Field names are short: a few word compares (the last one overlapping) beat a library call.
[[gnu::always_inline]] inline bool same_name(std::string_view name, std::string_view key) {
  const std::size_t n = name.size();
  if (n != key.size()) return false;
  const char* a = name.data();
  const char* b = key.data();
  auto same = [](const char* x, const char* y, auto word) {
    std::memcpy(&word, x, sizeof word);
    decltype(word) other;
    std::memcpy(&other, y, sizeof other);
    return word == other;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (!same(a + i, b + i, std::uint64_t{})) return false;
    return same(a + n - 8, b + n - 8, std::uint64_t{});
  }
  if (n >= 4) return same(a, b, std::uint32_t{}) && same(a + n - 4, b + n - 4, std::uint32_t{});
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

template <class T>
bool read_record(JsonReader& r, T& out) {
  constexpr std::size_t n = field_count<T>;
  static constexpr auto names = field_names<T>();
  static constexpr auto needs = std::apply(
      [](const auto&... f) { return std::array<JsonNeed, sizeof...(f)>{f.need...}; }, JsonSchema<T>::fields);
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c == '{') {
    if (!r.enter()) return false;
    r.advance();
    std::array<bool, n> seen{};
    JsonReader::Members m;
    std::string_view key;
    std::size_t expected = 0;  // files keep the declared order: try the next field first
    for (;;) {
      int k = r.next_key(m, key, expected < n ? names[expected] : std::string_view());
      if (k < 0) return false;
      if (k == 0) break;
      std::size_t index = expected;
      if (k == 2) {
        if (seen[index]) {
          r.seek(r.offset() - 1);  // the error stands at the key's closing quote
          return r.fail_at_last("duplicate field `" + std::string(names[index]) + "`");
        }
        seen[index] = true;
        expected = index + 1;
        if (!read_field(r, out, index, std::make_index_sequence<n>{})) return false;
        continue;
      }
      if (index >= n || !same_name(names[index], key)) {
        index = 0;
        while (index < n && !same_name(names[index], key))
          ++index;
      }
      if (index < n) {
        expected = index + 1;
        if (seen[index]) return r.fail_at_last("duplicate field `" + std::string(names[index]) + "`");
        seen[index] = true;
        if (!r.colon() || !read_field(r, out, index, std::make_index_sequence<n>{})) return false;
      } else {
        if (!r.colon() || !r.skip_value()) return false;
      }
    }
    r.advance();
    r.leave();
    for (std::size_t i = 0; i < n; ++i)
      if (needs[i] == JsonNeed::Required && !seen[i])
        return r.fail_at_last("missing field `" + std::string(names[i]) + "`");
    return true;
  }
  if (c == '[') {
    if (!r.enter()) return false;
    r.advance();
    JsonReader::Elements e;
    std::size_t taken = 0;
    bool ended = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!ended) {
        int k = r.next_element(e);
        if (k < 0) return false;
        ended = k == 0;
      }
      if (ended) {
        if (needs[i] == JsonNeed::Required) {
          r.advance();
          return r.fail_at_last("invalid length " + std::to_string(taken) + ", expected " +
                                length_text(JsonSchema<T>::name, n));
        }
        continue;
      }
      if (!read_field(r, out, i, std::make_index_sequence<n>{})) return false;
      ++taken;
    }
    if (ended)
      r.advance();
    else if (!r.end_elements(e, n))
      return false;
    r.leave();
    return true;
  }
  return r.invalid_type("struct " + std::string(JsonSchema<T>::name));
}

// Writes the members of a record into an object the caller has opened.
template <class T>
void write_fields(JsonWriter& w, const T& v) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          const auto& value = v.*(field.member);
          if (field.write_if && !field.write_if(value)) return;
          w.key(field.name);
          JsonCodec<std::remove_cvref_t<decltype(value)>>::write(w, value);
        };
        (void)one;  // records without fields
        (one(f), ...);
      },
      JsonSchema<T>::fields);
}

template <class T>
void write_record(JsonWriter& w, const T& v) {
  w.begin_object();
  write_fields(w, v);
  w.end_object();
}

template <class T, class = void>
struct has_schema : std::false_type {};
template <class T>
struct has_schema<T, std::void_t<decltype(JsonSchema<T>::fields)>> : std::true_type {};

}  // namespace json_detail

template <class T>
struct JsonCodec<T, std::enable_if_t<json_detail::has_schema<T>::value>> {
  static bool read(JsonReader& r, T& out) { return json_detail::read_record(r, out); }
  static void write(JsonWriter& w, const T& v) { json_detail::write_record(w, v); }
};

// Conditions for fields written only when they carry something.
template <class M>
constexpr bool not_empty(const M& v) {
  return !v.empty();
}
template <class M>
constexpr bool has_value(const std::optional<M>& v) {
  return v.has_value();
}

// ---------------------------------------------------------------------------------------
// Whole documents

namespace json_quick {
// Documents first read the quick way (storage/json_quick.h), opted in by their schema headers.
template <class T>
inline constexpr bool document = false;
template <class T>
bool read_document(std::string_view bytes, T& out);
}  // namespace json_quick

namespace json_detail {
// One document read by JsonReader alone.
template <class T>
Result<T> read_document(std::string_view bytes) {
  JsonReader r(bytes);
  T value{};
  char c;
  if (!JsonCodec<T>::read(r, value) || (r.peek(c) && !r.fail_at_next("trailing characters")))
    return Error{r.error().text()};
  return value;
}
}  // namespace json_detail

// Reads one document of type T; the error text carries its position.
template <class T>
Result<T> from_json(std::string_view bytes) {
  if constexpr (json_quick::document<T>) {
    T value{};
    if (json_quick::read_document(bytes, value)) return value;
  }
  return json_detail::read_document<T>(bytes);
}

template <class T>
Result<std::string> to_json(const T& value, JsonLayout layout = JsonLayout::Pretty,
                            std::size_t reserve = 128) {
  JsonWriter w(layout, reserve);
  JsonCodec<T>::write(w, value);
  return std::move(w).finish();
}

}  // namespace qv
