#pragma once

// The interface's faces: Open Sans with DejaVu filling in arrows and symbols, DejaVu Sans Bold
// for strong text and DejaVu Sans Mono, all compiled into the binary.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <span>

namespace qv {

// Pixel heights (ascender to descender, as ImGui counts them) the proportional face is baked
// at. The first is the default interface font; text at other sizes is drawn from the nearest
// larger one, so it is scaled down rather than up.
inline constexpr std::array<float, 3> kUiFontSizes{15.0f, 24.0f, 48.0f};
inline constexpr float kMonoFontSize = 13.0f;

// Every code point the faces are asked for, as ImGui's zero-terminated list of inclusive
// ranges. It covers every character of the interface texts.
const ImWchar* ui_glyph_ranges();

// Fills io.Fonts with the interface faces (replacing whatever it held) and builds the atlas.
// Run it before the renderer makes its font texture.
void load_ui_fonts(ImGuiIO& io);

// The same for an atlas of no context, on any thread; a context made with it then takes
// use_ui_fonts.
void build_ui_font_atlas(ImFontAtlas& atlas);
void use_ui_fonts(ImGuiIO& io);

// Fonts of the current ImGui context's atlas, as load_ui_fonts made it. Null before that; ImGui
// then draws with its current font.
ImFont* ui_font_for_size(float px);  // the nearest baked size at or above px, else the largest
ImFont* strong_font();               // draw at its own FontSize: its letters match the default
ImFont* mono_font();

// Index into kUiFontSizes of the face ui_font_for_size picks.
std::size_t baked_size_index(float px);

// (ascender − descender) / units per em from a TrueType face's hhea and head tables; 0 when the
// data is not a readable face. Faces merged into one font are scaled by it, so their letters
// share an em size.
float face_height_per_em(std::span<const unsigned char> ttf);

}  // namespace qv
