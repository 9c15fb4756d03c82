/*
 * Pins down the painting layer from its small helpers up to whole draw lists. Colours, dashes and
 * triangulation are checked on their return values, against tables of worked cases and against
 * properties such as length, area and orientation. The ImGui painter runs inside headless frames,
 * where lists built in two ways from the same drawing are compared vertex by vertex. NaN or
 * infinite numbers appear among the cases for colours, dashes and polygons, since a helper must
 * come back with something drawable or nothing. The last test fixes the text measurements of the
 * recording painter.
 */
#include "ui/painter.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/imgui_frame.h"
#include "ui/imgui_painter.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// --- colours

TEST(PremulColor, AtFactorScalesEveryChannelRoundsAndClamps) {
  struct Case {
    PremulColor color;
    float factor;
    PremulColor expected;
  };
  // Alpha is scaled with the colour, since the colour is already multiplied by it: 0.85 takes 30
  // to 25.5, rounded to 26, and 255 to 216.75, rounded to 217. Results stop at 255 for factors
  // above 1; negative and NaN factors give full transparency.
  const Case cases[] = {
      {{200, 100, 50, 255}, 1.0f, {200, 100, 50, 255}},
      {{200, 100, 50, 255}, 0.5f, {100, 50, 25, 128}},  // 127.5 rounds up
      {{30, 31, 34, 255}, 0.85f, {26, 26, 29, 217}},
      {{0, 0, 0, 110}, 0.5f, {0, 0, 0, 55}},
      {{200, 100, 50, 255}, 0.0f, {0, 0, 0, 0}},
      {{200, 100, 50, 255}, 2.0f, {255, 200, 100, 255}},
      {{200, 100, 50, 255}, -1.0f, {0, 0, 0, 0}},
      {{200, 100, 50, 255}, kNaN, {0, 0, 0, 0}},
      {{200, 100, 50, 255}, kInf, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(c.color.at(c.factor), c.expected);
  }
}

TEST(PremulColor, StraightFormDividesAlphaBackOut) {
  struct Case {
    PremulColor color;
    std::array<std::uint8_t, 4> expected;
  };
  // Each channel becomes value * 255 / alpha, rounded and capped: 100 at alpha 128 gives 199.2, so
  // 199, and 200 at alpha 100 gives 510, so 255.
  const Case cases[] = {
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
      {{100, 50, 25, 128}, {199, 100, 50, 128}},
      {{11, 19, 31, 31}, {90, 156, 255, 31}},  // the accent at alpha 31
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{40, 40, 40, 0}, {0, 0, 0, 0}},           // nothing to divide by: transparent
      {{200, 10, 10, 100}, {255, 26, 26, 100}},  // a channel above alpha is not premultiplied: clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(straight_rgba(c.color), c.expected);
}

TEST(PremulColor, StraightFormRecoversTheColourOfAnyFadedColour) {
  for (const float factor : {1.0f, 0.85f, 0.5f, 0.18f}) {
    for (int v = 0; v < 256; v += 5) {
      const auto channel = static_cast<std::uint8_t>(v);
      // Blue is 255 before fading, so afterwards it equals alpha and must come back as exactly
      // 255; red takes the rounding error.
      const PremulColor faded = PremulColor::opaque(channel, channel, 255).at(factor);
      const auto straight = straight_rgba(faded);
      // One step of premultiplied precision spreads to 255 / alpha straight steps.
      const double tolerance = 0.5 * 255.0 / faded.a + 0.5;
      // At factor 0.18 alpha is 46, so the colour may be off by 0.5 * 255 / 46 + 0.5, about 3.3.
      EXPECT_NEAR(straight[0], v, tolerance) << factor;
      EXPECT_EQ(straight[2], 255);
      EXPECT_EQ(straight[3], faded.a);
    }
  }
}

TEST(PremulColor, ImGuiGetsTheStraightColourInItsPacking) {
  // The painter's colours are premultiplied while ImGui's are straight, so the conversion divides
  // before packing.
  EXPECT_EQ(to_imgui_color({10, 20, 30, 255}), IM_COL32(10, 20, 30, 255));
  EXPECT_EQ(to_imgui_color({100, 50, 25, 128}), IM_COL32(199, 100, 50, 128));
  EXPECT_EQ(to_imgui_color({}), IM_COL32(0, 0, 0, 0));
}

// --- dashes

float length_of(const std::vector<Vec2>& line) {
  float total = 0.0f;
  for (std::size_t i = 1; i < line.size(); ++i)
    total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return total;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
  // ASSERT leaves only this helper, not the calling test; it keeps the loop from reading past the
  // shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "point " << i;
  }
}

TEST(DashPath, DashesStartAtTheFirstPointAndAlternateWithGaps) {
  const std::vector<Vec2> line{{0, 0}, {30, 0}};
  // Dash and gap repeat every 12: 0 to 7, 12 to 19, then 24 to 31, which the path cuts at 30.
  const auto dashes = dash_path(line, 7.0f, 5.0f);
  ASSERT_EQ(dashes.size(), 3u);
  expect_points(dashes[0], {{0, 0}, {7, 0}});
  expect_points(dashes[1], {{12, 0}, {19, 0}});
  expect_points(dashes[2], {{24, 0}, {30, 0}});  // cut short by the path's end
}

TEST(DashPath, ADashCarriesOnRoundACorner) {
  const std::vector<Vec2> path{{0, 0}, {5, 0}, {5, 10}};
  // The first dash spends 5 before the corner and 2 after it, keeping the corner as a point of its
  // own. The gap runs from y 2 to 7, and the last dash has only 3 left.
  const auto dashes = dash_path(path, 7.0f, 5.0f);
  ASSERT_EQ(dashes.size(), 2u);
  expect_points(dashes[0], {{0, 0}, {5, 0}, {5, 2}});
  expect_points(dashes[1], {{5, 7}, {5, 10}});
}

TEST(DashPath, AClosedOutlineIsCoveredInTheDashRatio) {
  // A group outline: five points, the last repeating the first; 2 × (100 + 60) = 320 long.
  const std::vector<Vec2> outline{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  const auto dashes = dash_path(outline, 7.0f, 5.0f);
  float on = 0.0f;
  for (const auto& dash : dashes) {
    EXPECT_LE(length_of(dash), 7.0f + 1e-3f);
    on += length_of(dash);
  }
  // 26 whole periods of 12 cover 312, then 7 more of dash and 1 of gap.
  EXPECT_EQ(dashes.size(), 27u);
  EXPECT_NEAR(on, 26 * 7.0f + 7.0f, 1e-2f);
}

TEST(DashPath, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    float dash;
    float gap;
    std::size_t dashes;
  };
  // A dash of zero or NaN, or a gap of zero, gives the whole path as one line. In the corner case
  // the gap covers 7 to 12, so the second dash starts on the corner itself and no empty piece may
  // appear before it. Infinite and NaN points drop the segments that touch them; walking an
  // endless one in steps of 12 would not finish.
  const Case cases[] = {
      {"one point", {{1, 1}}, 7, 5, 0},
      {"no points", {}, 7, 5, 0},
      {"no dash length: solid", {{0, 0}, {30, 0}, {30, 30}}, 0, 5, 1},
      {"no gap: solid", {{0, 0}, {30, 0}}, 7, 0, 1},
      {"NaN dash: solid", {{0, 0}, {30, 0}}, kNaN, 5, 1},
      {"repeated points are skipped", {{0, 0}, {0, 0}, {6, 0}, {6, 0}}, 7, 5, 1},
      {"a gap ends exactly at a corner", {{0, 0}, {12, 0}, {12, 7}}, 7, 5, 2},
      {"an endless segment is left out", {{0, 0}, {kInf, 0}}, 7, 5, 0},
      {"a NaN point is left out", {{0, 0}, {kNaN, 0}, {3, 0}}, 7, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dashes = dash_path(c.points, c.dash, c.gap);
    EXPECT_EQ(dashes.size(), c.dashes);
    // A dash of a single point would have nothing to draw.
    for (const auto& dash : dashes)
      EXPECT_GE(dash.size(), 2u);
  }
  // A solid path comes back as it was given.
  const std::vector<Vec2> path{{0, 0}, {30, 0}, {30, 30}};
  expect_points(dash_path(path, -1.0f, 5.0f).at(0), path);
}

// --- concave fills

double signed_area(Vec2 a, Vec2 b, Vec2 c) {
  // Half the cross product of the two edges from a, in double. Its sign tells which way the
  // corners turn, so swapping two of them flips it.
  return 0.5 * ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
}

double polygon_area(const std::vector<Vec2>& p) {
  // Shoelace sum: the modulo joins the last point to the first, and an outline that repeats its
  // first point at the end just adds a zero term. The sign follows the winding, as in signed_area.
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vec2 a = p[i];
    const Vec2 b = p[(i + 1) % p.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return 0.5 * twice;
}

bool inside_polygon(Vec2 q, const std::vector<Vec2>& p) {
  // Counts the edges crossed by a ray from q towards larger x; an odd count means inside.
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    // Only edges with one end above q and the other not are looked at. That leaves out horizontal
    // edges, whose zero height would otherwise be divided by.
    if ((p[i].y > q.y) != (p[j].y > q.y) &&
        q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  }
  return in;
}

std::vector<Vec2> reversed(std::vector<Vec2> p) {
  return {p.rbegin(), p.rend()};
}

// The quarter ring between radii 40 and 80 that a radial menu's sector fills.
std::vector<Vec2> annular_sector() {
  std::vector<Vec2> p;
  // 12 steps give 13 points on each arc, 26 in all, over 1.6 radians.
  const int steps = 12;
  for (int i = 0; i <= steps; ++i) {
    const float t = -0.8f + 1.6f * static_cast<float>(i) / steps;
    p.push_back({80.0f * std::cos(t), 80.0f * std::sin(t)});
  }
  // The inner arc runs backwards, so the outline goes round once without crossing itself.
  for (int i = steps; i >= 0; --i) {
    const float t = -0.8f + 1.6f * static_cast<float>(i) / steps;
    p.push_back({40.0f * std::cos(t), 40.0f * std::sin(t)});
  }
  return p;
}

TEST(TriangulatePolygon, TrianglesTileTheWholePolygonAndNothingOutsideIt) {
  struct Case {
    const char* name;
    std::vector<Vec2> points;
  };
  const std::vector<Vec2> l_shape{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
  const std::vector<Vec2> star{{50, 0},  {61, 35}, {98, 35}, {68, 57}, {79, 91},
                               {50, 70}, {21, 91}, {32, 57}, {2, 35},  {39, 35}};
  const std::vector<Vec2> comb{{0, 0},   {50, 0},  {50, 30}, {40, 30}, {40, 10}, {30, 10},
                               {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  const Case cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"L shape", l_shape},
      {"L shape the other way round", reversed(l_shape)},
      {"star", star},
      {"star the other way round", reversed(star)},
      {"comb", comb},
      {"annular sector", annular_sector()},
      {"points on a straight edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"repeated points and a closing point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
  };
  // The checks work together: areas of one sign that add up to the polygon's leave no room for an
  // overlap without a hole elsewhere, and the centroids catch triangles laid across a notch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> t = triangulate_polygon(c.points);
    // Three indices make a triangle. Six points, as in the L shape, give at most 4 triangles.
    ASSERT_EQ(t.size() % 3, 0u);
    // Ears that leave three points on a line drop the middle one without a triangle.
    EXPECT_LE(t.size() / 3, c.points.size() - 2);
    EXPECT_GE(t.size(), 3u);
    const double area = polygon_area(c.points);
    double covered = 0.0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      // Stops the test before an index outside the outline is used to read a point.
      ASSERT_LT(t[i], c.points.size());
      ASSERT_LT(t[i + 1], c.points.size());
      ASSERT_LT(t[i + 2], c.points.size());
      const Vec2 a = c.points[t[i]];
      const Vec2 b = c.points[t[i + 1]];
      const Vec2 d = c.points[t[i + 2]];
      const double part = signed_area(a, b, d);
      // The product is positive whichever way the outline runs, provided the triangle runs the
      // same way; a flat one gives zero and fails.
      EXPECT_GT(part * area, 0.0) << "triangle " << i / 3 << " is flipped or flat";
      covered += part;
      const Vec2 centroid{(a.x + b.x + d.x) / 3.0f, (a.y + b.y + d.y) / 3.0f};
      EXPECT_TRUE(inside_polygon(centroid, c.points)) << "triangle " << i / 3 << " lies outside";
    }
    // The allowance grows with the shape: 0.007 for the L shape's area of 700.
    EXPECT_NEAR(covered, area, std::abs(area) * 1e-5);
  }
}

TEST(TriangulatePolygon, NothingToFillGivesNoTriangles) {
  // In turn: no points, too few, all on one line, one point repeated, and a NaN coordinate.
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{4, 4}, {4, 4}, {4, 4}}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {kNaN, 0}, {1, 1}}).empty());
}

TEST(TriangulatePolygon, ACrossedOutlineStillEnds) {
  // A bow tie is not a simple polygon; the fill may be wrong but must come back.
  const std::vector<Vec2> bow_tie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  // The two halves of the bow tie wind opposite ways, so area and orientation say nothing here;
  // only whole triangles and valid indices are required.
  const auto t = triangulate_polygon(bow_tie);
  EXPECT_EQ(t.size() % 3, 0u);
  for (const std::uint32_t i : t)
    EXPECT_LT(i, bow_tie.size());
}

// --- the ImGui painter

TEST(ImGuiPainter, StrokesSitOnInsideOrOutsideTheEdge) {
  const Rect r{{10, 20}, {110, 70}};
  struct Case {
    StrokeAlign align;
    Rect path;
  };
  // The path is the stroke's middle line. A width of 3 moves it 1.5 inwards or outwards on each
  // side, so the left edge at 10 becomes 11.5 or 8.5.
  const Case cases[] = {
      {StrokeAlign::Center, r},
      {StrokeAlign::Inside, {{11.5f, 21.5f}, {108.5f, 68.5f}}},
      {StrokeAlign::Outside, {{8.5f, 18.5f}, {111.5f, 71.5f}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stroke_path_rect(r, 3.0f, c.align), c.path);
}

TEST(ImGuiPainter, EveryCallDrawsInAFrameWithoutTrippingImGui) {
  testing::HeadlessImGui gui;
  gui.frame([] {
    // GetWindowDrawList needs a current window, so everything happens between Begin and End.
    ImGui::Begin("canvas");
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const int commands_before = list.CmdBuffer.Size;
    // Noted before drawing, so the end of the test can show that the mesh put the list's texture
    // back.
    const ImTextureID font_texture = list._CmdHeader.TextureId;
    ImGuiPainter imgui_painter(list);
    Painter& painter = imgui_painter;
    const PremulColor c{40, 60, 80, 128};
    painter.push_clip({{0, 0}, {400, 300}});
    painter.fill_rect({{10, 10}, {50, 50}}, c, 4.0f, static_cast<Corners>(CornerTopLeft | CornerBottomRight));
    painter.stroke_rect({{10, 10}, {50, 50}}, c, 2.0f, StrokeAlign::Outside, 3.0f);
    painter.fill_circle({100, 100}, 10.0f, c);
    painter.stroke_circle({100, 100}, 10.0f, c, 1.5f);
    const std::vector<Vec2> outline{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
    painter.polyline(outline, c, 2.0f, true);
    painter.dashed_path(outline, c, 1.5f, 7.0f, 5.0f);
    painter.fill_convex(std::vector<Vec2>{{0, 0}, {10, 0}, {5, 8}}, c);
    painter.fill_concave(outline, c);
    painter.fill_concave(annular_sector(), c);
    painter.fill_rect({{0, 0}, {5, 5}}, PremulColor{});  // transparent: nothing
    const MeshVertex quad[4]{{{0, 0}, {0, 0}, WHITE},
                             {{10, 0}, {1, 0}, WHITE},
                             {{10, 10}, {1, 1}, WHITE},
                             {{0, 10}, {0, 1}, WHITE}};
    const std::uint32_t indices[6]{0, 1, 2, 0, 2, 3};
    painter.textured_mesh(77, quad, indices);
    painter.text(FontFamily::Proportional, 22.0f, {20, 200}, WHITE, "Drop images or files here");
    painter.text(FontFamily::Monospace, 12.0f, {20, 250}, WHITE, "3 items", 40.0f);
    painter.pop_clip();

    bool found = false;
    // Later calls may open further commands, so the whole list is searched for texture 77.
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      if (cmd.TextureId == reinterpret_cast<ImTextureID>(std::uintptr_t{77})) found = true;
    EXPECT_TRUE(found) << "the mesh's texture has a draw command of its own";
    EXPECT_EQ(list._CmdHeader.TextureId, font_texture) << "the font texture is back for what follows";
    EXPECT_GT(list.CmdBuffer.Size, commands_before);
    ImGui::End();
  });
}

TEST(ImGuiPainter, ManyRectsAtOnceMakeTheListOfOneCallEach) {
  testing::HeadlessImGui gui;
  gui.frame([] {
    // Past 65,536 vertices a 16-bit index list starts a new vertex range; transparent rects
    // draw nothing.
    std::vector<FilledRect> rects;
    for (int i = 0; i < 20000; ++i) {
      const float x = static_cast<float>(i % 200);
      const float y = static_cast<float>(i / 200);
      // One rect in seven is fully transparent, 2857 of them. The 17143 left make 68572 vertices
      // at four each, enough to pass 65,536.
      const auto a = static_cast<std::uint8_t>(i % 7 == 3 ? 0 : 255 - i % 5);
      rects.push_back(
          {{{x, y}, {x + 0.8f, y + 0.6f}}, PremulColor{static_cast<std::uint8_t>(i % 3 * 60), 20, 30, a}});
    }
    const auto list_of = [&](auto draw) {
      auto list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
      // A list outside any window starts with no clip rect or texture, so both are pushed by hand.
      // The flag is set after the reset, which restores the shared defaults.
      list->_ResetForNewFrame();
      list->Flags |= ImDrawListFlags_AllowVtxOffset;
      list->PushClipRectFullScreen();
      list->PushTextureID(ImGui::GetIO().Fonts->TexID);
      ImGuiPainter painter(*list);
      painter.fill_rect({{0, 0}, {4, 4}}, WHITE, 0.0f, CornersAll);  // a start off the range's edge
      draw(painter);
      return list;
    };
    const auto one_by_one = list_of([&](ImGuiPainter& p) {
      for (const FilledRect& r : rects)
        p.fill_rect(r.rect, r.color, 0.0f, CornersAll);
    });
    const auto at_once = list_of([&](ImGuiPainter& p) { p.fill_rects(rects); });

    ASSERT_EQ(at_once->VtxBuffer.Size, one_by_one->VtxBuffer.Size);
    // Without passing the 16-bit limit, the comparison would not reach the change of vertex range.
    ASSERT_GT(one_by_one->VtxBuffer.Size, 65536);
    // ASSERT ends the comparison at the first difference instead of reporting thousands.
    for (int i = 0; i < one_by_one->VtxBuffer.Size; ++i) {
      const ImDrawVert& a = at_once->VtxBuffer[i];
      const ImDrawVert& b = one_by_one->VtxBuffer[i];
      ASSERT_TRUE(a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.uv.x == b.uv.x && a.uv.y == b.uv.y &&
                  a.col == b.col)
          << "vertex " << i;
    }
    ASSERT_EQ(at_once->IdxBuffer.Size, one_by_one->IdxBuffer.Size);
    for (int i = 0; i < one_by_one->IdxBuffer.Size; ++i)
      ASSERT_EQ(at_once->IdxBuffer[i], one_by_one->IdxBuffer[i]) << "index " << i;
    ASSERT_EQ(at_once->CmdBuffer.Size, one_by_one->CmdBuffer.Size);
    // More than one command shows that a new range did start. Indices count from their command's
    // VtxOffset, so the offsets have to agree as well as the indices.
    ASSERT_GT(one_by_one->CmdBuffer.Size, 1);
    for (int i = 0; i < one_by_one->CmdBuffer.Size; ++i) {
      EXPECT_EQ(at_once->CmdBuffer[i].ElemCount, one_by_one->CmdBuffer[i].ElemCount) << "command " << i;
      EXPECT_EQ(at_once->CmdBuffer[i].VtxOffset, one_by_one->CmdBuffer[i].VtxOffset) << "command " << i;
      EXPECT_EQ(at_once->CmdBuffer[i].IdxOffset, one_by_one->CmdBuffer[i].IdxOffset) << "command " << i;
    }
  });
}

// A kept drawing drawn again makes the list that drawing it anew makes, after whatever the
// list held before; a list in another state refuses it.
TEST(ImGuiPainter, AKeptDrawingDrawsAgainAsItWasDrawn) {
  testing::HeadlessImGui gui;
  gui.frame([] {
    // Taking the base Painter lets the same drawing go to the ImGui painter and, at the end, to
    // the recording one. It mixes two textures, a clip, a rounded shape and text, so that it spans
    // several draw commands.
    const auto drawing = [](Painter& p) {
      std::vector<FilledRect> rects;
      for (int i = 0; i < 300; ++i)
        rects.push_back({{{static_cast<float>(i), 2}, {static_cast<float>(i) + 0.5f, 3}},
                         PremulColor{static_cast<std::uint8_t>(i), 9, 9, 255}});
      p.fill_rects(rects);
      p.quad(TexturedQuad{42,
                          {{{{1, 1}, {0, 0}, WHITE},
                            {{9, 1}, {1, 0}, WHITE},
                            {{9, 9}, {1, 1}, WHITE},
                            {{1, 9}, {0, 1}, WHITE}}}});
      p.stroke_rect({{3, 3}, {40, 30}}, PremulColor::opaque(110, 110, 110), 1.0f, StrokeAlign::Inside);
      p.push_clip({{0, 0}, {20, 20}});
      p.fill_rect({{5, 5}, {50, 50}}, PremulColor{0, 0, 0, 190}, 6.0f, CornersAll);
      p.pop_clip();
      p.text(FontFamily::Proportional, 13.0f, {4, 40}, WHITE, "kept", 0.0f);
      p.quad(TexturedQuad{43,
                          {{{{1, 1}, {0, 0}, WHITE},
                            {{9, 1}, {1, 0}, WHITE},
                            {{9, 9}, {1, 1}, WHITE},
                            {{1, 9}, {0, 1}, WHITE}}}});
    };
    const auto list_of = [&](auto draw) {
      auto list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
      list->_ResetForNewFrame();
      list->PushClipRect(ImVec2(0, 0), ImVec2(500, 400));
      list->PushTextureID(ImGui::GetIO().Fonts->TexID);
      ImGuiPainter painter(*list);
      painter.fill_rect({{0, 0}, {4, 4}}, WHITE, 0.0f, CornersAll);  // what the list held before
      draw(painter);
      return list;
    };
    const auto anew = list_of(drawing);
    std::unique_ptr<KeptDrawing> kept;
    // draw_and_keep draws into the list as well as handing back the drawing, so this list is
    // compared too: keeping must not change what is drawn.
    const auto first = list_of([&](ImGuiPainter& p) { kept = p.draw_and_keep(drawing); });
    ASSERT_TRUE(kept);
    // Replayed into a new list that holds the same clip, texture and first rect as the one it was
    // kept from.
    const auto again = list_of([&](ImGuiPainter& p) { EXPECT_TRUE(p.draw_kept(*kept)); });

    for (const ImDrawList* list : {first.get(), again.get()}) {
      ASSERT_EQ(list->VtxBuffer.Size, anew->VtxBuffer.Size);
      for (int i = 0; i < anew->VtxBuffer.Size; ++i) {
        const ImDrawVert& a = list->VtxBuffer[i];
        const ImDrawVert& b = anew->VtxBuffer[i];
        ASSERT_TRUE(a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.uv.x == b.uv.x && a.uv.y == b.uv.y &&
                    a.col == b.col)
            << "vertex " << i;
      }
      ASSERT_EQ(list->IdxBuffer.Size, anew->IdxBuffer.Size);
      for (int i = 0; i < anew->IdxBuffer.Size; ++i)
        ASSERT_EQ(list->IdxBuffer[i], anew->IdxBuffer[i]) << "index " << i;
      ASSERT_EQ(list->CmdBuffer.Size, anew->CmdBuffer.Size);
      for (int i = 0; i < anew->CmdBuffer.Size; ++i) {
        const ImDrawCmd& a = list->CmdBuffer[i];
        const ImDrawCmd& b = anew->CmdBuffer[i];
        // Texture and clip belong to the command and not to the vertices, so equal buffers alone
        // would not show that a replay restored them.
        EXPECT_EQ(a.ElemCount, b.ElemCount) << "command " << i;
        EXPECT_EQ(a.IdxOffset, b.IdxOffset) << "command " << i;
        EXPECT_EQ(a.TextureId, b.TextureId) << "command " << i;
        EXPECT_TRUE(a.ClipRect.x == b.ClipRect.x && a.ClipRect.y == b.ClipRect.y &&
                    a.ClipRect.z == b.ClipRect.z && a.ClipRect.w == b.ClipRect.w)
            << "command " << i;
      }
    }
    // Drawn without anti-aliased lines, the outline's vertices would differ.
    auto plain = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    // The reset brings back the shared flags, so the flag is cleared after it.
    plain->_ResetForNewFrame();
    plain->Flags &= ~ImDrawListFlags_AntiAliasedLines;
    plain->PushClipRect(ImVec2(0, 0), ImVec2(500, 400));
    plain->PushTextureID(ImGui::GetIO().Fonts->TexID);
    ImGuiPainter painter(*plain);
    EXPECT_FALSE(painter.draw_kept(*kept));
    // Refusing must leave the list untouched, so that the drawing can still be made anew in it.
    EXPECT_EQ(plain->VtxBuffer.Size, 0);
    // And a painter that keeps nothing draws and gives none.
    RecordingPainter recording;
    EXPECT_FALSE(recording.draw_and_keep(drawing));
    EXPECT_FALSE(recording.records.empty());
  });
}

TEST(ImGuiPainter, MeasuresTextAndWrapsIt) {
  testing::HeadlessImGui gui;
  gui.frame([] {
    ImGui::Begin("canvas");
    ImGuiPainter imgui_painter(*ImGui::GetWindowDrawList());
    Painter& painter = imgui_painter;
    const std::string_view text = "a caption long enough to need a second line";
    const Vec2 one_line = painter.measure_text(FontFamily::Proportional, 15.0f, text);
    const Vec2 wrapped = painter.measure_text(FontFamily::Proportional, 15.0f, text, one_line.x / 2.0f);
    const Vec2 larger = painter.measure_text(FontFamily::Proportional, 30.0f, text);
    EXPECT_GT(one_line.x, 0.0f);
    EXPECT_GT(wrapped.y, one_line.y);
    EXPECT_LE(wrapped.x, one_line.x / 2.0f + 1.0f);
    EXPECT_NEAR(larger.x, 2.0f * one_line.x, 1.0f);
    ImGui::End();
  });
}

// --- the recording painter's stand-in metrics

TEST(RecordingPainter, MeasuresByCodePointsAndWrapsAtSpaces) {
  RecordingPainter recorder;
  Painter& painter = recorder;
  struct Case {
    std::string text;
    float wrap;
    Vec2 size;  // at size 10: 5 per code point, 10 per line
  };
  // A wrap width of 0 leaves lines whole, and an empty text is still one line high. At 25, "ab cd"
  // is exactly 25 wide and still fits; "abcdefgh" is 40 wide and breaks into two halves of 20.
  const Case cases[] = {
      {"", 0, {0, 10}},
      {"abcd", 0, {20, 10}},
      {"a\u00b7b", 0, {15, 10}},  // a middle dot is one code point
      {"ab\ncdef", 0, {20, 20}},
      {"ab cd ef", 25, {25, 20}},  // "ab cd" fits in 5, then "ef"
      {"ab cd ef", 100, {40, 10}},
      {"abcdefgh", 20, {20, 20}},  // a long word breaks inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(painter.measure_text(FontFamily::Proportional, 10.0f, c.text, c.wrap), c.size);
  }
}

}  // namespace
}  // namespace qv
