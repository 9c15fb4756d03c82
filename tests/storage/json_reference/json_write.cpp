// The writer of the JSON codec: layout, escaping and numbers of the saved files.

#include <algorithm>
#include <charconv>
#include <cstring>

#include "storage/json_reference/json.h"
#include "storage/json_reference/json_number.h"

namespace qv::json_reference {

// Formats outside any document, with no separator or level. The float must be finite, as write_f32
// requires.
void append_json_f32(std::string& out, float v) {
  char text[json_number::kMaxF32Chars];
  out.append(text, static_cast<std::size_t>(json_number::write_f32(text, v) - text));
}

JsonWriter::JsonWriter(JsonLayout layout, std::size_t reserve) : pretty_(layout == JsonLayout::Pretty) {
  // out_ is working space larger than the text; len_ marks where the text ends.
  out_.resize(std::max<std::size_t>(reserve, 16));
  levels_.reserve(16);
}

void JsonWriter::grow(std::size_t n) {
  // Doubling keeps repeated growth cheap, and the second term covers a large request: size 16,
  // length 10 and n 30 give 40, not 32.
  out_.resize(std::max(out_.size() * 2, len_ + n));
}

void JsonWriter::newline_indent(std::size_t depth) {
  char* o = room(1 + 2 * depth);
  *o = '\n';
  std::memset(o + 1, ' ', 2 * depth);
  len_ += 1 + 2 * depth;
}

void JsonWriter::text_key(std::string_view name) {
  // An object must be open, since back() needs a level.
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
  // Popping first puts the closing brace at the parent's indent. An empty object skips the line
  // break and stays {}.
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
  // Twenty characters hold the longest 64-bit value, so to_chars can't run out of room.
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
  end_at(json_number::write_f32(room(json_number::kMaxF32Chars), v));
}

void JsonWriter::string(std::string_view v) {
  before_value();
  escaped(v);
}

void JsonWriter::escaped(std::string_view v) {
  // Reserving the worst case once lets the loop write without checking space. Bytes from 0x80 up
  // pass unchanged, so UTF-8 stays as it is.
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
  // Keeps the first message; later ones are dropped.
  if (!error_) error_ = std::move(message);
}

Result<std::string> JsonWriter::finish() && {
  if (error_) return Error{std::move(*error_)};
  // Cuts the unused tail before the text is moved out.
  out_.resize(len_);
  return std::move(out_);
}

}  // namespace qv::json_reference
