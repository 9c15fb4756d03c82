/*
 * Builds a PDF in memory as one growing string. Each object is appended to out_ while begin_object
 * notes its byte offset in offsets_ under its number, so finish can write the cross-reference
 * table whatever the order of the adds. finish comes last, as it moves the string out. The free
 * functions turn numbers and text into PDF syntax and touch no writer.
 */
#include "contact/pdf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/result.h"
#include "base/utf8.h"

namespace qv {

std::string pdf_number(float value) {
  // NaN and infinity have no PDF notation, and to_chars would write letters.
  if (!std::isfinite(value)) return "0";
  // The bound keeps the cast inside long long; -0.0 comes out as "0".
  if (std::trunc(value) == value && std::fabs(value) < 1e15f) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  // Fixed, since PDF numbers allow no exponent.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, end.ptr);
}

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex(std::string& out, unsigned byte) {
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

std::string literal(std::string_view bytes) {
  std::string out = "(";
  for (const char c : bytes) {
    // A bare parenthesis could close the string early: a)b becomes (a\)b).
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  out += ')';
  return out;
}

}  // namespace

std::string pdf_string(std::string_view bytes) {
  bool ascii = true;
  for (const char c : bytes)
    ascii = ascii && static_cast<unsigned char>(c) < 128;
  if (ascii) return literal(bytes);
  std::string out = "<";
  for (const char c : bytes)
    append_hex(out, static_cast<unsigned char>(c));
  out += '>';
  return out;
}

std::string pdf_text_string(std::string_view utf8) {
  bool printable = true;
  for (const char c : utf8)
    printable = printable && c >= 0x20 && c <= 0x7E;
  if (printable) return literal(utf8);
  std::string out = "<FEFF";
  const auto unit = [&out](unsigned u) {
    append_hex(out, u >> 8);
    append_hex(out, u & 0xFF);
  };
  for (char32_t c : decode_utf8(utf8)) {
    if (c >= 0x10000) {
      // U+1F600 leaves v = 0xF600, written as the surrogates D83D and DE00.
      const unsigned v = static_cast<unsigned>(c) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  out += '>';
  return out;
}

PdfWriter::PdfWriter() {
  // The comment of high bytes marks the file as binary for transfer tools.
  out_ = "%PDF-1.7\n%\x80\x80\x80\x80\n";
}

void PdfWriter::begin_object(std::uint32_t number) {
  if (offsets_.size() <= number) offsets_.resize(number + 1, 0);
  // Zero means not added, as the header keeps real offsets above it; this catches a number used
  // twice.
  VERIFY(offsets_[number] == 0);
  offsets_[number] = out_.size();
  out_ += std::to_string(number);
  out_ += " 0 obj\n";
}

void PdfWriter::add_object(std::uint32_t number, std::string_view dictionary) {
  begin_object(number);
  out_ += "<< ";
  out_ += dictionary;
  out_ += " >>\nendobj\n";
}

void PdfWriter::add_stream(std::uint32_t number, std::string_view dictionary, std::string_view data) {
  begin_object(number);
  out_ += "<< /Length ";
  // Counts the data alone, not the newline put before endstream.
  out_ += std::to_string(data.size());
  if (!dictionary.empty()) {
    out_ += ' ';
    out_ += dictionary;
  }
  out_ += " >>\nstream\n";
  out_ += data;
  out_ += "\nendstream\nendobj\n";
}

std::string PdfWriter::finish(std::uint32_t root, std::uint32_t info) && {
  const std::size_t xref = out_.size();
  // Entry 0 counts too, so objects 1 to 5 give 6.
  const std::size_t count = std::max<std::size_t>(offsets_.size(), 1);
  out_ += "xref\n0 " + std::to_string(count) + "\n";
  // Every entry is 20 bytes: ten digits, space, five digits, space, the type, "\r\n".
  out_ += "0000000000 65535 f\r\n";
  char entry[32];
  for (std::size_t n = 1; n < count; ++n) {
    VERIFY(offsets_[n] != 0);
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets_[n]);
    out_ += entry;
  }
  out_ += "trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(root) + " 0 R /Info " +
          std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return std::move(out_);
}

}  // namespace qv
