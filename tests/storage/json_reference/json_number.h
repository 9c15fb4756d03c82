#pragma once

// Numbers of the JSON codec: how floats are written, read from their digits and shown in
// messages. Shared by the reader, the writer and the codecs; not part of the codec's API.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::json_reference::json_number {

constexpr std::size_t kMaxF32Chars = 24;  // "-1.2345678e-38" and the like

// Writes the shortest round-trip form of a finite float at `o`; gives the end.
char* write_f32(char* o, float v);

// How a found float is shown in messages.
std::string describe_f64(double v);

// Where a number's digits lie against a float type's range.
enum class Range { Fits, TooLarge, TooSmall };

// A well-formed JSON number token, correctly rounded to the nearest value of the type.
// TooLarge gives an infinity and TooSmall a zero, both with the token's sign.
Range parse_f64(std::string_view token, double& out);
Range parse_f32(std::string_view token, float& out);
// The common short forms of a float ("320", "-0.125"), exactly as parse_f32 reads them;
// false for any other token.
bool short_f32(std::string_view token, float& out);

}  // namespace qv::json_reference::json_number
