#pragma once

// Logical key values as the host reports them (SDL keycodes: printable keys are their
// lower-case character; the others carry bit 30). The host checks these against SDL's own.

#include <cstdint>

namespace qv::keys {

inline constexpr std::int32_t scancode_key(std::int32_t scancode) {
  return scancode | (1 << 30);
}

inline constexpr std::int32_t Return = '\r';
inline constexpr std::int32_t Escape = 27;
inline constexpr std::int32_t KeypadEnter = scancode_key(88);
inline constexpr std::int32_t Backspace = 8;
inline constexpr std::int32_t Tab = '\t';
inline constexpr std::int32_t Space = ' ';
inline constexpr std::int32_t Delete = 127;
inline constexpr std::int32_t F1 = scancode_key(58);
inline constexpr std::int32_t Right = scancode_key(79);
inline constexpr std::int32_t Left = scancode_key(80);
inline constexpr std::int32_t Down = scancode_key(81);
inline constexpr std::int32_t Up = scancode_key(82);
inline constexpr std::int32_t Home = scancode_key(74);
inline constexpr std::int32_t PageUp = scancode_key(75);
inline constexpr std::int32_t PageDown = scancode_key(78);
inline constexpr std::int32_t LeftBracket = '[';
inline constexpr std::int32_t RightBracket = ']';
inline constexpr std::int32_t letter(char c) {
  return c;
}
// The digit keys of the main row, 0 to 9.
inline constexpr std::int32_t digit(int n) {
  return '0' + n;
}

// Physical keys (SDL scancodes) of the digit row, 1 to 9 then 0.
inline constexpr std::int32_t SCANCODE_1 = 30;
inline constexpr std::int32_t SCANCODE_9 = 38;

}  // namespace qv::keys
