#include "ui/fonts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "embedded/font_dejavu_sans.h"
#include "embedded/font_dejavu_sans_bold.h"
#include "embedded/font_dejavu_sans_mono.h"
#include "embedded/font_dejavu_serif.h"
#include "embedded/font_open_sans_regular.h"

namespace qv {

namespace {

// Each font asks all its faces for the same ranges: ImGui takes a glyph from the first face
// that has it, so the later faces only fill the gaps.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 (× ° « » ·)
    0x0100, 0x017F,  // Latin Extended-A
    0x2000, 0x206F,  // General Punctuation (“ ” ‘ ’ … — – • ‹ ›)
    0x20AC, 0x20AC,  // €
    0x2190, 0x21FF,  // arrows (← → ↑ ↓ ⇄)
    0x2212, 0x2212,  // −
    0x2248, 0x2248,  // ≈
    0x2260, 0x2260,  // ≠
    0x2264, 0x2265,  // ≤ ≥
    0x25B2, 0x25C5,  // ▲ ▶ ▼ ◀ and their outlines
    0x25CB, 0x25CB,  // ○
    0x25CF, 0x25CF,  // ●
    0x2713, 0x2718,  // ✓ ✔ ✕ ✖ ✗ ✘
    0x275A, 0x275A,  // ❚ (the pause sign)
    0x2921, 0x2922,  // ⤡ ⤢
    0,
};

// Slots of the atlas's font list, in the order load_ui_fonts adds them.
constexpr int kStrongSlot = static_cast<int>(kUiFontSizes.size());
constexpr int kMonoSlot = kStrongSlot + 1;
constexpr int kSlotCount = kMonoSlot + 1;

struct Face {
  const unsigned char* data;
  std::size_t size;
  std::span<const unsigned char> bytes() const { return {data, size}; }
};

const Face kOpenSans{embedded::font_open_sans_regular, embedded::font_open_sans_regular_size};
const Face kDejaVuSans{embedded::font_dejavu_sans, embedded::font_dejavu_sans_size};
const Face kDejaVuBold{embedded::font_dejavu_sans_bold, embedded::font_dejavu_sans_bold_size};
const Face kDejaVuMono{embedded::font_dejavu_sans_mono, embedded::font_dejavu_sans_mono_size};
// The only installed face with ⤢.
const Face kDejaVuSerif{embedded::font_dejavu_serif, embedded::font_dejavu_serif_size};

std::uint32_t read_u16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}

std::uint32_t read_u32(std::span<const unsigned char> b, std::size_t at) {
  return read_u16(b, at) << 16 | read_u16(b, at + 2);
}

int read_i16(std::span<const unsigned char> b, std::size_t at) {
  const std::uint32_t v = read_u16(b, at);
  return v >= 0x8000 ? static_cast<int>(v) - 0x10000 : static_cast<int>(v);
}

// The table's bytes, or an empty span when the face has no such table or it is cut short.
std::span<const unsigned char> find_table(std::span<const unsigned char> ttf, const char (&tag)[5],
                                          std::size_t min_length) {
  if (ttf.size() < 12) return {};
  const std::size_t count = read_u16(ttf, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (record + 16 > ttf.size()) return {};
    if (ttf[record] != tag[0] || ttf[record + 1] != tag[1] || ttf[record + 2] != tag[2] ||
        ttf[record + 3] != tag[3])
      continue;
    const std::size_t offset = read_u32(ttf, record + 8);
    const std::size_t length = read_u32(ttf, record + 12);
    if (length < min_length || offset > ttf.size() || ttf.size() - offset < length) return {};
    return ttf.subspan(offset, length);
  }
  return {};
}

// Adds one font: `faces[0]` at `px`, the others merged in at the same em size.
ImFont* add_font(ImFontAtlas& atlas, const char* name, std::initializer_list<Face> faces, float px,
                 int oversample) {
  const float primary_height_per_em = face_height_per_em(faces.begin()->bytes());
  ImFont* font = nullptr;
  for (const Face& face : faces) {
    ImFontConfig config;
    // The bytes live in the binary: the atlas must not free them.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = oversample;
    config.OversampleV = 1;
    config.MergeMode = font != nullptr;
    std::snprintf(config.Name, sizeof config.Name, "%s, %.0f px", name, static_cast<double>(px));
    float size = px;
    if (font != nullptr && primary_height_per_em > 0.0f) {
      size = px * face_height_per_em(face.bytes()) / primary_height_per_em;
    }
    // ImGui's signature wants a mutable pointer but only reads the data when it does not own it.
    void* data = const_cast<unsigned char*>(face.data);
    ImFont* added =
        atlas.AddFontFromMemoryTTF(data, static_cast<int>(face.size), size, &config, kGlyphRanges);
    if (font == nullptr) font = added;
  }
  return font;
}

ImFont* slot(int index) {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  return fonts.Size == kSlotCount ? fonts[index] : nullptr;
}

}  // namespace

const ImWchar* ui_glyph_ranges() {
  return kGlyphRanges;
}

float face_height_per_em(std::span<const unsigned char> ttf) {
  const std::span<const unsigned char> head = find_table(ttf, "head", 20);
  const std::span<const unsigned char> hhea = find_table(ttf, "hhea", 8);
  if (head.empty() || hhea.empty()) return 0.0f;
  const std::uint32_t units_per_em = read_u16(head, 18);
  const int height = read_i16(hhea, 4) - read_i16(hhea, 6);
  if (units_per_em == 0 || height <= 0) return 0.0f;
  return static_cast<float>(height) / static_cast<float>(units_per_em);
}

void load_ui_fonts(ImGuiIO& io) {
  build_ui_font_atlas(*io.Fonts);
  use_ui_fonts(io);
}

void use_ui_fonts(ImGuiIO& io) {
  if (!io.Fonts->Fonts.empty()) io.FontDefault = io.Fonts->Fonts[0];
}

void build_ui_font_atlas(ImFontAtlas& atlas) {
  atlas.Clear();
  for (const float px : kUiFontSizes) {
    // Horizontal oversampling sharpens small text; large text does not need it.
    add_font(atlas, "Open Sans", {kOpenSans, kDejaVuSans, kDejaVuSerif}, px, px < 30.0f ? 2 : 1);
  }
  // Strong text sits in lines of default text: its letters get the default font's em size.
  const float open_sans = face_height_per_em(kOpenSans.bytes());
  const float bold = face_height_per_em(kDejaVuBold.bytes());
  const float strong_px = open_sans > 0.0f ? kUiFontSizes[0] * bold / open_sans : kUiFontSizes[0];
  add_font(atlas, "DejaVu Sans Bold", {kDejaVuBold, kDejaVuSans, kDejaVuSerif}, std::round(strong_px), 2);
  add_font(atlas, "DejaVu Sans Mono", {kDejaVuMono, kDejaVuSans, kDejaVuSerif}, kMonoFontSize, 2);
  atlas.Build();
}

std::size_t baked_size_index(float px) {
  for (std::size_t i = 0; i < kUiFontSizes.size(); ++i) {
    if (!(px > kUiFontSizes[i])) return i;  // NaN takes the default size
  }
  return kUiFontSizes.size() - 1;
}

ImFont* ui_font_for_size(float px) {
  return slot(static_cast<int>(baked_size_index(px)));
}

ImFont* strong_font() {
  return slot(kStrongSlot);
}

ImFont* mono_font() {
  return slot(kMonoSlot);
}

}  // namespace qv
