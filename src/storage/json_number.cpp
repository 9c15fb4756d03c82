#include "storage/json_number.h"

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qv::json_number {

namespace {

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

// Whether the digits before the exponent hold anything but zeros: a zero result of such a
// token has fallen below the type's range.
bool has_nonzero_digit(std::string_view token) {
  for (char c : token) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

template <class F>
Range parse(std::string_view token, F& out) {
  // fast_float rounds straight from the digits to the type, as std::from_chars does, and
  // several times faster; out of range it gives an infinity or a zero rather than an error.
  F v = 0;
  fast_float::from_chars(token.data(), token.data() + token.size(), v);
  const bool negative = !token.empty() && token.front() == '-';
  if (std::isinf(v)) {
    out = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    return Range::TooLarge;
  }
  if (v == 0 && has_nonzero_digit(token)) {
    out = negative ? F(-0.0) : F(0.0);
    return Range::TooSmall;
  }
  out = v;
  return Range::Fits;
}

}  // namespace

Range parse_f64(std::string_view token, double& out) {
  return parse(token, out);
}

Range parse_f32(std::string_view token, float& out) {
  return parse(token, out);
}

bool short_f32(std::string_view token, float& out) {
  const std::size_t first = !token.empty() && token.front() == '-' ? 1 : 0;
  if (token.size() - first > 20) return false;
  std::uint64_t digits = 0;
  std::size_t fraction = 0;
  bool point = false;
  for (std::size_t i = first; i < token.size(); ++i) {
    const char c = token[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      fraction += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  float v = 0.0f;
  if (fraction == 0) {
    if (!point && token.size() - first > 19) return false;
    v = static_cast<float>(digits);
  } else {
    if (digits > (1u << 24) || fraction >= std::size(kF32Powers)) return false;
    v = static_cast<float>(digits) / kF32Powers[fraction];
  }
  out = first == 1 ? -v : v;
  return true;
}

// Shown positionally unless very large or small, always with a point or an exponent.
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

char* write_f32(char* o, float v) {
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

}  // namespace qv::json_number
