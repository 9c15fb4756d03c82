#pragma once

// UTF-8 text as the program meets it from outside: possibly broken, with Unicode white space.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::int32_t kIllFormed = -1;

// Decodes the code point at s[i] and moves i past it. An ill-formed sequence gives kIllFormed
// and covers only its longest valid-looking start (at least one byte), so one replacement
// character stands for each broken sequence, as Unicode recommends.
std::int32_t next_code_point(std::string_view s, std::size_t& i);

// Unicode White_Space; an ill-formed sequence is content.
bool is_white_space(std::int32_t c);
bool has_white_space(std::string_view s);
std::string_view trim_white_space(std::string_view s);

// The words between runs of white space, joined by single spaces.
std::string join_words(std::string_view s);

// The longest start of s holding at most n code points (a broken sequence counts as one).
std::string_view first_code_points(std::string_view s, std::size_t n);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

// The UTF-8 bytes of one code point.
void append_utf8(std::string& out, char32_t c);

// The code points of the text, U+FFFD for each ill-formed sequence as `next_code_point` marks it.
std::u32string decode_utf8(std::string_view s);

}  // namespace qv
