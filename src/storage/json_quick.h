#pragma once

// A quicker way through documents in the forms the writer gives: records with their fields
// in the declared order, strings without \u escapes, numbers of the usual forms. It reports
// nothing: on anything else it gives false, and from_json reads the document again with
// JsonReader from its start, so every error and every other form stays that reader's. What
// it accepts it must read to the very value JsonReader gives.

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/vec2.h"
#include "storage/json.h"
#include "storage/json_scan.h"

namespace qv::json_quick {

// The small steps of every token are inlined into the readers of records and lists.
#define QV_QUICK_INLINE [[gnu::always_inline]] inline

struct Cursor {
  const char* p;
  const char* end;
  std::string scratch;    // a string with escapes, decoded
  bool infinite = false;  // a float past the 32-bit range was read
};

// Pretty files: a line feed, then an indent of spaces shorter than sixteen, in one compare.
// True with the byte after them, the cursor on it.
QV_QUICK_INLINE bool past_line_feed([[maybe_unused]] Cursor& c, [[maybe_unused]] char& next) {
#ifdef __SSE2__
  const char* p = c.p;
  if (c.end - p > 17 && *p == '\n') {  // the byte after sixteen spaces is read too
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const auto other =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) ^ 0xFFFFu;
    const char* at = p + 1 + __builtin_ctz(other | 0x10000u);
    if (static_cast<unsigned char>(*at) > ' ') {
      c.p = at;
      next = *at;
      return true;
    }
  }
#endif
  return false;
}

// Skips white space and gives the next byte; 0 at the end (a NUL starts no value either).
QV_QUICK_INLINE char peek(Cursor& c) {
  const char* p = c.p;
  if (p<c.end&& static_cast<unsigned char>(*p)> ' ') return *p;
  // The one space after a colon.
  if (c.end - p >= 2 && *p == ' ' && static_cast<unsigned char>(p[1]) > ' ') {
    c.p = p + 1;
    return p[1];
  }
  if (char next; past_line_feed(c, next)) return next;
  c.p = p = json_scan::space_run_end(p, c.end);
  return p < c.end ? *p : 0;
}

// Where the writer breaks the line (after "[", "{" and ","): the line feed first.
QV_QUICK_INLINE char peek_line(Cursor& c) {
  if (char next; past_line_feed(c, next)) return next;
  return peek(c);
}

// At the opening quote: the string's text, valid until the next string is read.
bool read_string(Cursor& c, std::string_view& out);
// Floats past the short forms.
bool read_long_f32(Cursor& c, float& out);

QV_QUICK_INLINE bool read_f32(Cursor& c, float& out) {
  const char* const p = c.p;
  if (p >= c.end || (*p != '-' && !json_scan::is_digit(*p))) return false;
  if (const char* at = json_scan::short_f32_end(p, c.end, out)) {
    c.p = at;
    return true;
  }
  return read_long_f32(c, out);
}

// A whole number of up to 19 digits, with its sign.
QV_QUICK_INLINE bool read_whole(Cursor& c, bool& negative, std::uint64_t& magnitude) {
  using json_scan::is_digit;
  const char* p = c.p;
  const char* const end = c.end;
  negative = p < end && *p == '-';
  if (negative) ++p;
  if (p >= end || !is_digit(*p)) return false;
  const char* const first = p;
  std::uint64_t value = 0;
  if (*p == '0') {
    ++p;
  } else {
    for (; p < end && is_digit(*p) && p - first < 19; ++p)
      value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  // Longer numbers, fractions and exponents are JsonReader's.
  if (p < end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return false;
  magnitude = value;
  c.p = p;
  return true;
}

// Whether the key at the cursor's quote is exactly `name`, in plain bytes.
QV_QUICK_INLINE bool key_is(const Cursor& c, std::string_view name) {
  const std::size_t n = name.size();
  return static_cast<std::size_t>(c.end - c.p) >= n + 2 && c.p[n + 1] == '"' &&
         json_detail::same_name(name, {c.p + 1, n});
}

// Whether the N bytes at p are `text`'s, in overlapping words: with N known the words are
// constants and the library's memcmp call is spared.
template <std::size_t N>
QV_QUICK_INLINE bool same_bytes(const char* p, const std::array<char, N>& text) {
  auto word = [](const char* at, auto size) {
    decltype(size) w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  if constexpr (N >= 8) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i + 8 < N; i += 8)
      differ |= word(p + i, std::uint64_t{}) ^ word(text.data() + i, std::uint64_t{});
    differ |= word(p + N - 8, std::uint64_t{}) ^ word(text.data() + N - 8, std::uint64_t{});
    return differ == 0;
  } else if constexpr (N >= 4) {
    return ((word(p, std::uint32_t{}) ^ word(text.data(), std::uint32_t{})) |
            (word(p + N - 4, std::uint32_t{}) ^ word(text.data() + N - 4, std::uint32_t{}))) == 0;
  } else {
    return std::memcmp(p, text.data(), N) == 0;
  }
}

// A name in quotes, followed by `tail` as the writer puts it after the name.
template <std::size_t N, std::size_t T = 0>
constexpr std::array<char, N + 2 + T> quoted(std::string_view name, std::string_view tail = {}) {
  std::array<char, N + 2 + T> text{};
  text[0] = '"';
  for (std::size_t i = 0; i < N; ++i)
    text[i + 1] = name[i];
  text[N + 1] = '"';
  for (std::size_t i = 0; i < T; ++i)
    text[N + 2 + i] = tail[i];
  return text;
}

template <const auto& Names, std::size_t I>
QV_QUICK_INLINE bool name_is(const Cursor& c) {
  static constexpr auto text = quoted<Names[I].size()>(Names[I]);
  return static_cast<std::size_t>(c.end - c.p) >= text.size() && same_bytes(c.p, text);
}

template <const auto& Names, std::size_t... I>
QV_QUICK_INLINE bool take_name(Cursor& c, std::size_t& index, std::index_sequence<I...>) {
  if (!((name_is<Names, I>(c) && (index = I, true)) || ...)) return false;
  c.p += Names[index].size() + 2;
  return true;
}

// At a string's opening quote: the index of the name of `Names` it is, in plain bytes,
// consumed. Names are plain: a string that spells one with escapes is JsonReader's to read.
template <const auto& Names>
QV_QUICK_INLINE bool take_name(Cursor& c, std::size_t& index) {
  return take_name<Names>(c, index, std::make_index_sequence<std::size(Names)>{});
}

// The one long list of a document (a board's items): reserved from the size of its first
// element in the text. Never for lists inside records, each of which would take as much.
template <class T>
inline constexpr bool sized_by_text = false;

template <class T, class = void>
struct Codec;  // only what documents read the quick way are made of

template <>
struct Codec<bool> {
  QV_QUICK_INLINE static bool read(Cursor& c, bool& out) {
    const char k = peek(c);
    const std::size_t left = static_cast<std::size_t>(c.end - c.p);
    if (k == 't' && left >= 4 && std::memcmp(c.p, "true", 4) == 0) {
      out = true;
      c.p += 4;
      return true;
    }
    if (k == 'f' && left >= 5 && std::memcmp(c.p, "false", 5) == 0) {
      out = false;
      c.p += 5;
      return true;
    }
    return false;
  }
};

template <class Int>
struct Codec<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
  QV_QUICK_INLINE static bool read(Cursor& c, Int& out) {
    peek(c);
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!read_whole(c, negative, magnitude)) return false;
    if (!negative) {
      if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return false;
      out = static_cast<Int>(magnitude);
      return true;
    }
    // -0 reads as a float, and so does anything below the 64-bit range.
    if (magnitude == 0 || magnitude > (1ull << 63)) return false;
    const auto value = static_cast<std::int64_t>(0 - magnitude);
    if (value < static_cast<std::int64_t>(std::numeric_limits<Int>::min())) return false;
    out = static_cast<Int>(value);
    return true;
  }
};

template <>
struct Codec<float> {
  QV_QUICK_INLINE static bool read(Cursor& c, float& out) {
    peek(c);
    return read_f32(c, out);
  }
};

template <>
struct Codec<std::string> {
  QV_QUICK_INLINE static bool read(Cursor& c, std::string& out) {
    std::string_view s;
    if (peek(c) != '"' || !read_string(c, s)) return false;
    out.assign(s);
    return true;
  }
};

template <>
struct Codec<std::filesystem::path> {
  QV_QUICK_INLINE static bool read(Cursor& c, std::filesystem::path& out) {
    std::string_view s;
    if (peek(c) != '"' || !read_string(c, s)) return false;
    out = std::filesystem::path(std::string(s));
    return true;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  QV_QUICK_INLINE static bool read(Cursor& c, std::optional<T>& out) {
    if (peek(c) == 'n') {
      if (c.end - c.p < 4 || std::memcmp(c.p, "null", 4) != 0) return false;
      c.p += 4;
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<T>::read(c, *out);
  }
};

// After a value inside brackets: true past a "," before another value, or at `close`
// (not consumed) with `more` false.
QV_QUICK_INLINE bool separator(Cursor& c, char close, bool& more) {
  const char k = peek(c);
  if (k == ',') {
    ++c.p;
    more = true;
    peek_line(c);  // the next value's own peek then finds it at once
    return true;
  }
  more = false;
  return k == close;
}

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Cursor& c, std::vector<T>& out) {
    if (peek(c) != '[') return false;
    ++c.p;
    out.clear();
    bool more = peek_line(c) != ']';
    // Lists inside a record are mostly short (points, colours, tags, marks): one
    // allocation rather than one for each doubling.
    if constexpr (!sized_by_text<T>) {
      if (more) out.reserve(4);
    } else if (more) {
      // Records (the board's items): room for as many more as the first one's size says the
      // rest of the text holds, never more memory than that text takes itself.
      const char* first = c.p;
      if (!Codec<T>::read(c, out.emplace_back()) || !separator(c, ']', more)) return false;
      const auto rest = static_cast<std::size_t>(c.end - c.p);
      const auto step = std::max(static_cast<std::size_t>(c.p - first), sizeof(T));
      if (more) out.reserve(1 + rest / step);
    }
    while (more)
      if (!Codec<T>::read(c, out.emplace_back()) || !separator(c, ']', more)) return false;
    ++c.p;
    return true;
  }
};

template <class T, std::size_t N, class Get>
QV_QUICK_INLINE bool read_fixed(Cursor& c, Get&& element) {
  if (peek(c) != '[') return false;
  ++c.p;
  peek_line(c);
  for (std::size_t i = 0; i < N; ++i) {
    bool more = false;
    if (!Codec<T>::read(c, element(i)) || !separator(c, ']', more) || more != (i + 1 < N)) return false;
  }
  ++c.p;
  return true;
}

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  QV_QUICK_INLINE static bool read(Cursor& c, std::array<T, N>& out) {
    return read_fixed<T, N>(c, [&](std::size_t i) -> T& { return out[i]; });
  }
};

template <>
struct Codec<Vec2> {
  QV_QUICK_INLINE static bool read(Cursor& c, Vec2& out) {
    return read_fixed<float, 2>(c, [&](std::size_t i) -> float& { return i == 0 ? out.x : out.y; });
  }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(JsonNames<E>::names)>>> {
  QV_QUICK_INLINE static bool read(Cursor& c, E& out) {
    std::size_t index = 0;
    if (peek(c) != '"' || !take_name<JsonNames<E>::names>(c, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
};

// Keyed by a small unsigned integer in quotes.
template <class K, class V>
struct Codec<std::map<K, V>, std::enable_if_t<std::is_unsigned_v<K>>> {
  static bool read(Cursor& c, std::map<K, V>& out) {
    if (peek(c) != '{') return false;
    ++c.p;
    out.clear();
    bool more = peek(c) != '}';
    while (more) {
      if (peek(c) != '"') return false;
      ++c.p;
      bool negative = false;
      std::uint64_t key = 0;
      if (!read_whole(c, negative, key) || negative || key > std::uint64_t{std::numeric_limits<K>::max()})
        return false;
      if (c.p >= c.end || *c.p != '"') return false;
      ++c.p;
      if (peek(c) != ':') return false;
      ++c.p;
      V value{};
      if (!Codec<V>::read(c, value)) return false;
      out.insert_or_assign(static_cast<K>(key), std::move(value));
      if (!separator(c, '}', more)) return false;
    }
    ++c.p;
    return true;
  }
};

// One declared field, the I-th of T's: read when the waiting key is its name. `open` says a
// key waits at the cursor's quote; false when the record's "}" stands there. The name is a
// constant here, so the writer's form of the key is one compare of known bytes.
template <class T, std::size_t I>
QV_QUICK_INLINE bool read_field(Cursor& c, T& out, bool& open) {
  constexpr const auto& field = std::get<I>(JsonSchema<T>::fields);
  using F = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
  constexpr std::string_view name = field.name;
  static constexpr auto key = quoted<name.size(), 2>(name, ": ");
  if (!open) return field.need != JsonNeed::Required;
  if (static_cast<std::size_t>(c.end - c.p) >= key.size() && same_bytes(c.p, key)) {
    c.p += key.size();
  } else {
    if (!key_is(c, name)) return field.need != JsonNeed::Required;
    c.p += name.size() + 2;
    if (peek(c) != ':') return false;
    ++c.p;
  }
  if (!Codec<typename F::Member>::read(c, out.*(field.member)) || !separator(c, '}', open)) return false;
  return !open || peek(c) == '"';
}

template <class T, std::size_t... I>
QV_QUICK_INLINE bool read_fields(Cursor& c, T& out, bool& open, std::index_sequence<I...>) {
  return (read_field<T, I>(c, out, open) && ...);
}

// The members of a record from the state read_field leaves, through its "}": every key
// must be the next declared field's or a later one's, and every required field there.
template <class T>
bool read_members(Cursor& c, T& out, bool open) {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cv_t<decltype(JsonSchema<T>::fields)>>;
  if (!read_fields(c, out, open, std::make_index_sequence<n>{}) || open)
    return false;  // a key left over: unknown, repeated or out of order
  ++c.p;
  return true;
}

template <class T>
struct Codec<T, std::enable_if_t<json_detail::has_schema<T>::value>> {
  static bool read(Cursor& c, T& out) {
    if (peek(c) != '{') return false;
    ++c.p;
    const char k = peek_line(c);
    if (k != '"' && k != '}') return false;
    return read_members(c, out, k == '"');
  }
};

// `finite` tells that every float read is finite (JSON has no NaN): then a board needs no
// make_finite.
template <class T>
bool read_document(std::string_view bytes, T& out, bool& finite) {
  Cursor c{bytes.data(), bytes.data() + bytes.size(), {}};
  if (!Codec<T>::read(c, out) || peek(c) != 0 || c.p != c.end) return false;
  finite = !c.infinite;
  return true;
}

template <class T>
bool read_document(std::string_view bytes, T& out) {
  bool finite = false;
  return read_document(bytes, out, finite);
}

#undef QV_QUICK_INLINE

}  // namespace qv::json_quick
