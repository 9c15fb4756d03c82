/*
 * Reads, writes and compares Kind, a variant whose alternative is named in JSON by a type tag. The
 * schemas list the fields of the alternatives, and reading and writing work from them. Reading an
 * object first tries the tag in front and fills the alternative straight from the input. When that
 * fails, the reader goes back to its checkpoint, keeps the byte ranges of the other values until
 * the tag is known, and replays them. The array form, with the tag as its first element, uses kept
 * ranges from the start. A separate quick path takes the tag-first form alone.
 */
#include "storage/kind.h"

#include <string>

#include "storage/item_json.h"

namespace qv {

// The order within fields matters: the array form reads them by position, and read_members guesses
// the next key from it. Image has no fields but still needs the empty tuple, as the builders
// unpack it.
template <>
struct JsonSchema<Kind::Image> {
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::make_tuple();
};
template <>
struct JsonSchema<Kind::Palette> {
  static constexpr std::string_view name = "Palette";
  static constexpr auto fields = std::make_tuple(required("colors", &Kind::Palette::colors));
};
template <>
struct JsonSchema<Kind::Note> {
  static constexpr std::string_view name = "Note";
  static constexpr auto fields =
      std::make_tuple(required("text", &Kind::Note::text), defaulted("color", &Kind::Note::color));
};
template <>
struct JsonSchema<Kind::Frame> {
  static constexpr std::string_view name = "Frame";
  static constexpr auto fields = std::make_tuple(required("title", &Kind::Frame::title));
};
template <>
struct JsonSchema<Kind::Placeholder> {
  static constexpr std::string_view name = "Placeholder";
  static constexpr auto fields = std::make_tuple(required("label", &Kind::Placeholder::label));
};
template <>
struct JsonSchema<Kind::File> {
  static constexpr std::string_view name = "File";
  static constexpr auto fields =
      std::make_tuple(required("path", &Kind::File::path), defaulted("folder", &Kind::File::folder));
};
template <>
struct JsonSchema<Kind::Drawing> {
  static constexpr std::string_view name = "Drawing";
  static constexpr auto fields = std::make_tuple(required("mark", &Kind::Drawing::mark));
};
template <>
struct JsonSchema<Kind::Link> {
  static constexpr std::string_view name = "Link";
  static constexpr auto fields =
      std::make_tuple(required("url", &Kind::Link::url), defaulted("title", &Kind::Link::title));
};

namespace {

// Reads the alternative of index `type` with `read(A&)` and, when that succeeds, makes it the
// kind's value.
template <class Read, std::size_t... I>
bool read_alternative(std::size_t type, Kind& out, Read&& read, std::index_sequence<I...>) {
  bool ok = false;
  // Takes a fresh alternative by value, so out changes only when read succeeds. The fold below
  // stops at the matching index even if its read fails; an index past the last alternative gives
  // false.
  const auto one = [&](auto alternative) {
    ok = read(alternative);
    if (ok) out.value = std::move(alternative);
  };
  (void)((type == I ? (one(std::variant_alternative_t<I, Kind::Value>{}), true) : false) || ...);
  return ok;
}

// The position of a name is used as the variant index in both reading and writing, so the names
// must stand in the order of Kind::Value's alternatives.
constexpr std::array<std::string_view, 8> kind_names{"Image",       "Palette", "Note",    "Frame",
                                                     "Placeholder", "File",    "Drawing", "Link"};

// A value kept while the tag is not yet known: its key (none in the array form) and where
// its bytes are.
struct Kept {
  std::string key;
  std::size_t begin = 0;
  std::size_t end = 0;
};

bool read_type_name(JsonReader& r, std::size_t& index) {
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  if (c != '"') return r.invalid_type("variant identifier");
  r.advance();
  std::string_view s;
  if (!r.read_string(s)) return false;
  for (index = 0; index < kind_names.size(); ++index)
    if (kind_names[index] == s) return true;
  return r.fail_at_last("unknown variant `" + std::string(s) + "`, expected " +
                        json_detail::expected_names(kind_names.data(), kind_names.size()));
}

bool keep(JsonReader& r, std::vector<Kept>& kept, std::string_view key) {
  char c;
  // Skips white space, so that begin is the first byte of the value. The result is not needed: at
  // the end of the input keep_value reports the error itself.
  r.peek(c);
  Kept k{std::string(key), r.offset(), 0};
  if (!r.keep_value()) return false;
  k.end = r.offset();
  kept.push_back(std::move(k));
  return true;
}

// Errors of the kept values are reported at the closing bracket, which `r` has just consumed.
template <class A>
bool build_from_members(JsonReader& r, const std::vector<Kept>& kept, A& out) {
  using namespace json_detail;
  constexpr std::size_t n = field_count<A>;
  static constexpr auto names = field_names<A>();
  const std::size_t closing = r.offset() - 1;
  std::array<bool, n> seen{};
  for (const Kept& k : kept) {
    std::size_t index = 0;
    while (index < n && names[index] != k.key)
      ++index;
    if (index == n) continue;
    if (seen[index]) return r.fail_at_last("duplicate field `" + std::string(names[index]) + "`");
    seen[index] = true;
    JsonReader value = JsonReader::replay(r.input(), k.begin, k.end, closing);
    if (!read_field(value, out, index, std::make_index_sequence<n>{})) return r.adopt(value);
  }
  bool ok = true;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... f) {
        // Fields are tested in schema order, and ok stops the reporting at the first missing one;
        // i still counts on, to stay in step with seen.
        auto check = [&](const auto& field) {
          if (ok && field.need == JsonNeed::Required && !seen[i])
            ok = r.fail_at_last("missing field `" + std::string(field.name) + "`");
          ++i;
        };
        (void)check;  // alternatives without fields
        (check(f), ...);
      },
      JsonSchema<A>::fields);
  return ok;
}

// Matches payload to fields by position; the tag is not in payload. ["Note","hi"] sets text and
// leaves color as it was made, while ["Note"] lacks the required text and fails with invalid
// length 0.
template <class A>
bool build_from_elements(JsonReader& r, const std::vector<Kept>& payload, A& out) {
  using namespace json_detail;
  constexpr std::size_t n = field_count<A>;
  const std::size_t closing = r.offset() - 1;
  bool ok = true;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          if (!ok) return;
          if (i >= payload.size()) {
            if (field.need == JsonNeed::Required)
              ok = r.fail_at_last("invalid length " + std::to_string(payload.size()) + ", expected " +
                                  length_text("variant Kind::" + std::string(JsonSchema<A>::name), n));
          } else {
            JsonReader value = JsonReader::replay(r.input(), payload[i].begin, payload[i].end, closing);
            using M = typename std::remove_cvref_t<decltype(field)>::Member;
            if (!JsonCodec<M>::read(value, out.*(field.member))) ok = r.adopt(value);
          }
          ++i;
        };
        (void)one;  // alternatives without fields
        (one(f), ...);
      },
      JsonSchema<A>::fields);
  // Surplus values are refused after the fields have been read, so an error in one of those comes
  // first. ["Image",1] has one value for no fields and fails with length 1, expected 0.
  if (ok && payload.size() > n)
    return r.fail_at_last("invalid length " + std::to_string(payload.size()) + ", expected " +
                          std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence"));
  return ok;
}

// The fields after the tag, read straight into the alternative. False for anything the
// reading through kept values would treat otherwise or refuse: an unknown, repeated or
// missing field, a second tag, a value skipped unchecked, any error.
template <class A>
bool read_members(JsonReader& r, JsonReader::Members& m, A& alternative) {
  using namespace json_detail;
  constexpr std::size_t n = field_count<A>;
  static constexpr auto names = field_names<A>();
  // Reading a field may skip values inside it through skip_value, which checks neither depth nor
  // number range. If the count has changed at the end, the whole kind is read the other way.
  const std::size_t skipped = r.skipped();
  std::array<bool, n> seen{};
  std::string_view key;
  std::size_t expected = 0;
  for (;;) {
    // Guesses that the fields come in schema order. After a key is found the guess moves to the
    // field behind it, so one absent defaulted field costs a single full key read.
    const int k = r.next_key(m, key, expected < n ? names[expected] : std::string_view());
    if (k < 0) return false;
    if (k == 0) break;
    std::size_t index = 0;
    while (index < n && names[index] != key)
      ++index;
    if (index == n || seen[index]) return false;
    seen[index] = true;
    expected = index + 1;
    if ((k == 1 && !r.colon()) || !read_field(r, alternative, index, std::make_index_sequence<n>{}))
      return false;
  }
  if (r.skipped() != skipped) return false;
  std::size_t i = 0;
  bool complete = true;
  std::apply(
      [&](const auto&... f) {
        auto check = [&](const auto& field) {
          if (field.need == JsonNeed::Required && !seen[i]) complete = false;
          ++i;
        };
        (void)check;  // alternatives without fields
        (check(f), ...);
      },
      JsonSchema<A>::fields);
  if (!complete) return false;
  // Takes the closing brace that next_key left in place; leave pairs with the enter in
  // read_tag_first.
  r.advance();
  r.leave();
  return true;
}

// Saved kinds write the tag first: then the payload needs no keeping. At the "{".
template <std::size_t... I>
bool read_tag_first(JsonReader& r, Kind& out, std::index_sequence<I...>) {
  if (!r.enter()) return false;
  r.advance();
  JsonReader::Members m;
  std::string_view key;
  std::size_t type = 0;
  // Requires 2, so "type" must be the first key, with its colon right behind it. On false the
  // reader may stand anywhere in the object, so the caller must go back to a checkpoint.
  if (r.next_key(m, key, "type") != 2 || !read_type_name(r, type)) return false;
  return read_alternative(
      type, out, [&](auto& alternative) { return read_members(r, m, alternative); },
      std::index_sequence<I...>{});
}

template <std::size_t... I>
bool build(JsonReader& r, std::size_t type, const std::vector<Kept>& kept, bool from_list, Kind& out,
           std::index_sequence<I...>) {
  return read_alternative(
      type, out,
      [&](auto& alternative) {
        return from_list ? build_from_elements(r, kept, alternative)
                         : build_from_members(r, kept, alternative);
      },
      std::index_sequence<I...>{});
}

}  // namespace

bool JsonCodec<Kind>::read(JsonReader& r, Kind& out) {
  constexpr auto alternatives = std::make_index_sequence<std::variant_size_v<Kind::Value>>{};
  char c;
  if (!r.peek(c)) return r.fail_at_next("EOF while parsing a value");
  std::vector<Kept> kept;
  std::size_t type = 0;
  if (c == '{') {
    const JsonReader::Checkpoint start = r.checkpoint();
    // False may mean just another order of keys, not an error in the input, so the object is read
    // again from its brace. out is still unchanged then, since read_alternative assigns on success
    // alone.
    if (read_tag_first(r, out, alternatives)) return true;
    r.restore(start);
    if (!r.enter()) return false;
    r.advance();
    bool tagged = false;
    JsonReader::Members m;
    std::string_view key;
    for (;;) {
      int k = r.next_key(m, key);
      if (k < 0) return false;
      if (k == 0) break;
      if (key == "type") {
        if (tagged) return r.fail_at_last("duplicate field `type`");
        tagged = true;
        if (!r.colon() || !read_type_name(r, type)) return false;
      } else {
        // Copied because key may be a view of the reader's scratch_, which a string in the value
        // can overwrite.
        std::string name(key);
        if (!r.colon() || !keep(r, kept, name)) return false;
      }
    }
    r.advance();
    r.leave();
    if (!tagged) return r.fail_at_last("missing field `type`");
    // The closing brace must be consumed before this, as the builders report errors at the byte
    // before the offset. In {"text":"hi","type":"Note"} the text is kept as offsets 8 to 12 and
    // decoded only now.
    return build(r, type, kept, false, out, alternatives);
  }
  if (c == '[') {
    if (!r.enter()) return false;
    r.advance();
    JsonReader::Elements e;
    int k = r.next_element(e);
    if (k < 0) return false;
    if (k == 0) {
      r.advance();
      return r.fail_at_last("missing field `type`");
    }
    if (!read_type_name(r, type)) return false;
    while ((k = r.next_element(e)) == 1)
      if (!keep(r, kept, {})) return false;
    if (k < 0) return false;
    r.advance();
    r.leave();
    return build(r, type, kept, true, out, alternatives);
  }
  return r.invalid_type("internally tagged enum Kind");
}

namespace json_quick {

// Only the tag first, as the writer puts it; the fields after it as a record's.
bool Codec<Kind>::read(Cursor& c, Kind& out) {
  if (peek(c) != '{') return false;
  ++c.p;
  if (peek_line(c) != '"' || !key_is(c, "type")) return false;
  // Six bytes: the four letters of the key and its two quotes.
  c.p += 6;
  if (peek(c) != ':') return false;
  ++c.p;
  std::size_t type = 0;
  bool open = false;
  if (peek(c) != '"' || !take_name<kind_names>(c, type) || !separator(c, '}', open) ||
      (open && peek(c) != '"'))
    return false;
  return read_alternative(
      type, out, [&](auto& alternative) { return read_members(c, alternative, open); },
      std::make_index_sequence<std::variant_size_v<Kind::Value>>{});
}

}  // namespace json_quick

void JsonCodec<Kind>::write(JsonWriter& w, const Kind& v) {
  w.begin_object();
  // Written first so that read_tag_first can apply. A tag further back can still be read, but
  // through kept values.
  w.key("type");
  w.string(kind_names[v.value.index()]);
  std::visit([&](const auto& alternative) { json_detail::write_fields(w, alternative); }, v.value);
  w.end_object();
}

bool Mark::eq(const Mark& other) const {
  if (shape != other.shape || color != other.color || points.size() != other.points.size()) return false;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!(points[i] == other.points[i])) return false;
  return true;
}

bool Kind::eq(const Kind& other) const {
  // Must come before the visit: std::get below throws if other holds a different alternative.
  if (value.index() != other.value.index()) return false;
  return std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        const A& b = std::get<A>(other.value);
        // A new alternative needs its own line here: without one the lambda returns void for it,
        // and the std::visit call does not compile.
        if constexpr (std::is_same_v<A, Image>) return true;
        if constexpr (std::is_same_v<A, Palette>) return a.colors == b.colors;
        if constexpr (std::is_same_v<A, Note>) return a.color == b.color && a.text == b.text;
        if constexpr (std::is_same_v<A, Frame>) return a.title == b.title;
        if constexpr (std::is_same_v<A, Placeholder>) return a.label == b.label;
        if constexpr (std::is_same_v<A, File>) return a.folder == b.folder && a.path == b.path;
        if constexpr (std::is_same_v<A, Drawing>) return a.mark.eq(b.mark);
        if constexpr (std::is_same_v<A, Link>) return a.url == b.url && a.title == b.title;
      },
      value);
}

}  // namespace qv
