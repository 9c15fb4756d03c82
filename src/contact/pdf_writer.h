#pragma once

// A small writer of uncompressed PDF files: numbered objects in any order, the cross-reference
// table and the trailer. Only what the contact sheet needs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Whole numbers without a point, others as the shortest decimal that reads back as the same
// 32-bit float ("792.89").
std::string pdf_number(float value);

// A string operand: literal with backslash escapes when every byte is below 128, else
// hexadecimal.
std::string pdf_string(std::string_view bytes);

// A text string of the document's information: literal when every character is printable
// ASCII, else UTF-16BE with a byte-order mark, in hexadecimal. Ill-formed UTF-8 reads as U+FFFD.
std::string pdf_text_string(std::string_view utf8);

class PdfWriter {
 public:
  PdfWriter();

  // `dictionary` is the text between "<<" and ">>".
  void add_object(std::uint32_t number, std::string_view dictionary);
  // A stream object: /Length is written first, then `dictionary`.
  void add_stream(std::uint32_t number, std::string_view dictionary, std::string_view data);
  // The cross-reference table over objects 1 … highest and the trailer; the document's bytes.
  // Every number up to the highest must have been added.
  std::string finish(std::uint32_t root, std::uint32_t info) &&;

  std::size_t size() const { return out_.size(); }

 private:
  void begin_object(std::uint32_t number);
  std::string out_;
  std::vector<std::size_t> offsets_;  // by object number; index 0 unused
};

}  // namespace qv
