/*
 * Hand-made SDL events go into a FrameInputBuilder through add, take closes the frame, and the
 * tests check the FrameInput that comes out. The small functions at the top build one event each;
 * frame_of runs a list of them through a fresh builder, while tests about state between frames
 * keep one builder and call take several times. What matters there is which parts are used up by
 * take (text, drops, scroll, button events) and which carry on (pointer position, held buttons).
 * PointerVelocity, which measures pointer speed from timed positions, is also tested directly.
 */
#include "platform/frame_input_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// After gtest: Xlib's macros (None, Bool, …) would break its headers.
#include <SDL_syswm.h>

namespace qv {
namespace {

// The symbol and the scancode are separate arguments, so a test can describe a layout where the
// letter and its physical place disagree. The modifiers travel inside the event, as the shortcut
// checks need; frame_of passes no modifier state of its own.
SDL_Event key(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t mods, bool down = true,
              bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mods;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event button(Uint8 which, bool down, Uint8 clicks, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.type = e.type;
  e.button.button = which;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// The timestamp is in milliseconds, on the same clock as FrameContext::ticks; the velocity tests
// depend on the two being comparable.
SDL_Event motion(Uint32 ms, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.timestamp = ms;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Fills just the precise amounts, not the whole-number x and y, so a builder that read the latter
// would fail on half a notch.
SDL_Event wheel(float x, float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = direction;
  return e;
}

SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Sets nothing but the tick count, for tests where the frame's time decides how old the motion
// samples are.
FrameContext at_ticks(std::uint32_t ticks) {
  FrameContext clock;
  clock.ticks = ticks;
  return clock;
}

// Each call has its own builder, so nothing held or remembered from an earlier frame can reach the
// result.
FrameInput frame_of(std::initializer_list<SDL_Event> events) {
  FrameInputBuilder builder;
  for (const SDL_Event& e : events)
    builder.add(e);
  return builder.take({});
}

TEST(FrameInputBuilder, ClipboardShortcuts) {
  constexpr SDL_Keycode kCyrillicEs = 0x441;  // the letter on the C key of a Russian layout
  // A Latin letter from the layout decides first: C on Dvorak copies though its scancode is I, and
  // J on the US C key does nothing. Where the symbol is no Latin letter, as with the Russian one,
  // the scancode stands in. Alt cancels the shortcut, so Ctrl+Alt+V pastes nothing, and neither a
  // repeat nor a release triggers one, or holding Ctrl+V would paste again and again.
  const struct {
    const char* name;
    SDL_Event event;
    bool copy, paste, cut;
  } cases[] = {
      {"Ctrl+C", key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), true, false, false},
      {"Ctrl+Shift+C", key(SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT), true, false, false},
      {"Ctrl+Insert", key(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LCTRL), true, false, false},
      {"Ctrl+V", key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL), false, true, false},
      {"Shift+Insert", key(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT), false, true, false},
      {"Ctrl+X", key(SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL), false, false, true},
      {"Ctrl+C on a Russian layout", key(kCyrillicEs, SDL_SCANCODE_C, KMOD_LCTRL), true, false, false},
      {"Ctrl+C on Dvorak, where C is elsewhere", key(SDLK_c, SDL_SCANCODE_I, KMOD_LCTRL), true, false, false},
      {"Ctrl+J on Dvorak, on the US C key", key(SDLK_j, SDL_SCANCODE_C, KMOD_LCTRL), false, false, false},
      {"C alone", key(SDLK_c, SDL_SCANCODE_C, KMOD_NONE), false, false, false},
      {"Ctrl+Alt+V", key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL | KMOD_LALT), false, false, false},
      {"Ctrl+Shift+Insert", key(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LCTRL | KMOD_LSHIFT), false, false,
       false},
      {"Insert alone", key(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE), false, false, false},
      {"Ctrl+V held down", key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL, true, true), false, false, false},
      {"Ctrl+V released", key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL, false), false, false, false},
  };
  for (const auto& c : cases) {
    const FrameInput input = frame_of({c.event});
    EXPECT_EQ(input.copy, c.copy) << c.name;
    EXPECT_EQ(input.paste, c.paste) << c.name;
    EXPECT_EQ(input.cut, c.cut) << c.name;
    // A shortcut flag comes in addition to the key event and doesn't replace it; repeats and
    // releases are listed too.
    EXPECT_EQ(input.keys.size(), 1u) << c.name << ": the key itself still arrives";
  }
}

TEST(FrameInputBuilder, KeysKeepTheirOrderAndDetails) {
  const FrameInput input = frame_of({key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
                                     key(SDLK_z, SDL_SCANCODE_W, KMOD_LCTRL | KMOD_LGUI, true, true),
                                     key(SDLK_z, SDL_SCANCODE_W, KMOD_LCTRL, false)});
  // An assertion that stops the test, as the lines below index into the list.
  ASSERT_EQ(input.keys.size(), 3u);
  EXPECT_EQ(input.keys[0].key, SDLK_LCTRL);
  const KeyEvent& z = input.keys[1];
  EXPECT_EQ(z.key, SDLK_z);
  EXPECT_EQ(z.scancode, SDL_SCANCODE_W);  // logical and physical keys differ on this layout
  EXPECT_TRUE(z.down);
  EXPECT_TRUE(z.repeat);
  EXPECT_TRUE(z.mods.ctrl);
  EXPECT_TRUE(z.mods.super);
  EXPECT_FALSE(z.mods.shift);
  // The release is an entry of its own after the press, so a press and a release within one frame
  // both survive.
  EXPECT_FALSE(input.keys[2].down);
}

// Each key knows how much of the frame's text came before it, so the text typed after a key
// that opens a field can go into that field.
TEST(FrameInputBuilder, KeysKnowWhereTheyFallInTheText) {
  SDL_Event n_text{};
  n_text.type = SDL_TEXTINPUT;
  std::snprintf(n_text.text.text, sizeof n_text.text.text, "%s", "n");
  // The copy keeps the event type; only the text buffer is written again.
  SDL_Event c_text = n_text;
  std::snprintf(c_text.text.text, sizeof c_text.text.text, "%s", "ñ");
  // The order in this list is what is tested: N down, "n", N up, semicolon down, "ñ", Escape down.
  // Offsets count UTF-8 bytes, not letters: "n" is one byte and "ñ" two, so Escape falls at 1 + 2
  // = 3, and the N release and the semicolon both at 1.
  const FrameInput input = frame_of(
      {key(SDLK_n, SDL_SCANCODE_N, 0), n_text, key(SDLK_n, SDL_SCANCODE_N, 0, false),
       key(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0), c_text, key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0)});
  ASSERT_EQ(input.keys.size(), 4u);
  EXPECT_EQ(input.text, "nñ");
  EXPECT_EQ(input.keys[0].text_at, 0u);
  EXPECT_EQ(input.keys[1].text_at, 1u);
  EXPECT_EQ(input.keys[2].text_at, 1u);
  EXPECT_EQ(input.keys[3].text_at, 3u);
  // Escape's offset is the one returned, not that of the N or semicolon keys. A frame without such
  // a key gives npos, which a caller must tell apart from a real offset before cutting the text
  // there.
  EXPECT_EQ(end_key_text_at(input), 3u);
  EXPECT_EQ(end_key_text_at(frame_of({key(SDLK_n, SDL_SCANCODE_N, 0)})), std::string::npos);
}

// One notch is 40 points. The vertical sign is kept and the horizontal one turned round: 1 + 2
// notches up give 120, one notch right gives -40. A flipped device negates the amount once more,
// so one notch up becomes -40.
TEST(FrameInputBuilder, WheelNotchesBecomePoints) {
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    Vec2 scroll;
  } cases[] = {
      {"one notch away from the user", {wheel(0, 1)}, {0, 40}},
      {"half a notch from a touchpad", {wheel(0, -0.5f)}, {0, -20}},
      {"notches add up within a frame", {wheel(0, 1), wheel(0, 2)}, {0, 120}},
      {"scrolling right moves the content left", {wheel(1, 0)}, {-40, 0}},
      {"a flipped device reports the other way", {wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED)}, {0, -40}},
  };
  for (const auto& c : cases) {
    FrameInputBuilder builder;
    for (const SDL_Event& e : c.events)
      builder.add(e);
    // Exact comparison works here because the amounts, -0.5 included, have exact binary values.
    EXPECT_EQ(builder.take({}).scroll, c.scroll) << c.name;
  }
}

// Two views of the buttons are kept apart: the buttons list holds the presses and releases of one
// frame, while buttons_down is state that lasts until a release arrives.
TEST(FrameInputBuilder, ButtonsCarryClicksAndStayHeldAcrossFrames) {
  FrameInputBuilder builder;
  builder.add(button(SDL_BUTTON_LEFT, true, 2, 10, 20));
  builder.add(button(SDL_BUTTON_RIGHT, true, 1, 11, 21));
  builder.add(button(SDL_BUTTON_X1, true, 1, 12, 22));  // not one the App knows
  FrameInput first = builder.take({});
  ASSERT_EQ(first.buttons.size(), 2u);
  // The frame numbers buttons in its own way: left 0, right 1, middle 2. SDL has left 1, middle 2,
  // right 3, so subtracting one would swap right and middle.
  EXPECT_EQ(first.buttons[0].button, 0);
  EXPECT_EQ(first.buttons[1].button, 1);
  EXPECT_EQ(first.buttons[1].pos, (Vec2{11, 21}));
  EXPECT_EQ(first.buttons_down, (std::array<bool, 3>{true, true, false}));

  // The right button gets no event in this frame, yet has to stay held in the result; only the
  // left one is cleared. The release also moves the pointer, without any motion event.
  builder.add(button(SDL_BUTTON_LEFT, false, 2, 30, 40));
  const FrameInput second = builder.take({});
  ASSERT_EQ(second.buttons.size(), 1u);
  EXPECT_FALSE(second.buttons[0].down);
  EXPECT_EQ(second.buttons[0].clicks, 2);  // the release of a double click
  EXPECT_EQ(second.buttons_down, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(second.pointer, (Vec2{30, 40}));

  // The right button, pressed two frames ago, is still down beside the new middle one.
  builder.add(button(SDL_BUTTON_MIDDLE, true, 1, 30, 40));
  EXPECT_EQ(builder.take({}).buttons_down, (std::array<bool, 3>{false, true, true}));
}

TEST(FrameInputBuilder, OneFrameEventsDoNotRepeatButThePointerStays) {
  FrameInputBuilder builder;
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // The strings own the bytes that the events point to, so they must outlive the add calls. SDL
  // gives drop names that the receiver has to free; a builder that freed them inside add would
  // break on these buffers, so freeing has to stay outside it.
  std::string file = "/tmp/a picture.png";
  drop.drop.file = file.data();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "añ");
  // Text split over two events must be joined in order: "añ" and then "→" become one string.
  SDL_Event more_text = text;
  std::snprintf(more_text.text.text, sizeof more_text.text.text, "%s", "→");
  SDL_Event dropped_text{};
  dropped_text.type = SDL_DROPTEXT;
  std::string address = "https://example.com/a.png";
  dropped_text.drop.file = address.data();
  SDL_Event quit{};
  quit.type = SDL_QUIT;

  for (const SDL_Event& e : {motion(5, 100, 50), drop, dropped_text, text, more_text, quit, wheel(0, 1)})
    builder.add(e);
  const FrameInput first =
      builder.take({.now = 12.5, .window_size = {1280, 800}, .mod_state = KMOD_LSHIFT, .window_origin = {}});
  EXPECT_EQ(first.now, 12.5);
  EXPECT_EQ(first.window_size, (Vec2{1280, 800}));
  // No key event was added, so shift can only come from the mod_state handed to take.
  EXPECT_TRUE(first.mods.shift);
  EXPECT_EQ(first.dropped_files, (std::vector<std::filesystem::path>{"/tmp/a picture.png"}));
  EXPECT_EQ(first.dropped_texts, (std::vector<std::string>{address}));
  EXPECT_EQ(first.text, "añ→");
  EXPECT_TRUE(first.close_requested);

  // Nothing is added between the two takes, so whatever shows up here was left over from the first
  // frame. The pointer is the exception: it stays at 100, 50 and inside until an event says
  // otherwise.
  const FrameInput second = builder.take({});
  EXPECT_TRUE(second.dropped_files.empty());
  EXPECT_TRUE(second.dropped_texts.empty());
  EXPECT_TRUE(second.text.empty());
  EXPECT_FALSE(second.close_requested);
  EXPECT_EQ(second.scroll, (Vec2{0, 0}));
  EXPECT_EQ(second.pointer, (Vec2{100, 50}));
  EXPECT_TRUE(second.pointer_inside);
}

// A drop lands where the drag last was, not at the window's pointer, which the drag source
// held meanwhile; a drop without a drag's positions (Wayland) has no point of its own.
TEST(FrameInputBuilder, TheDropPointIsTheDragsLastPosition) {
  std::string file = "/tmp/a.png";
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = file.data();
  SDL_Event complete{};
  complete.type = SDL_DROPCOMPLETE;
  // Drag positions are in screen coordinates, not the window's. With the window's origin at 100,
  // 50, a last position of 500, 300 becomes the drop point 400, 250; the earlier 480, 250 is
  // overwritten.
  const auto position = [](int x, int y) { return XdndMessage{XdndMessage::Kind::Position, x, y}; };
  const XdndMessage dropped{XdndMessage::Kind::Drop};
  const XdndMessage left{XdndMessage::Kind::Leave};
  struct Case {
    const char* name;
    std::vector<XdndMessage> drag;
    std::optional<Vec2> point;
  };
  const Case cases[] = {
      {"dragged and dropped", {position(480, 250), position(500, 300), dropped}, Vec2{400, 250}},
      {"no drag told of it", {}, std::nullopt},
      {"a drag that left", {position(500, 300), left}, std::nullopt},
  };
  FrameContext window;
  window.window_origin = {100, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameInputBuilder builder;
    // Puts the pointer far from the drag and takes that frame first, so a drop point wrongly read
    // from the pointer would show up as 1100, 650.
    builder.add(motion(1, 1100, 650));
    builder.take(window);
    for (const XdndMessage& message : c.drag)
      builder.add_xdnd(message);
    // The drag's messages come before SDL's drop events, so the builder has to remember the last
    // position until the file arrives. A Leave clears it, or a later drop would land where an
    // abandoned drag had been.
    builder.add(drop);
    builder.add(complete);
    const FrameInput input = builder.take(window);
    EXPECT_EQ(input.dropped_files.size(), 1u);
    EXPECT_EQ(input.drop_point, c.point);
    EXPECT_EQ(input.pointer, (Vec2{1100, 650}));
    // The point belongs to that drop only.
    builder.add(drop);
    // The second drop has no drag messages before it, so a point here could only be a stale one.
    EXPECT_EQ(builder.take(window).drop_point, std::nullopt);
  }
}

TEST(FrameInputBuilder, WindowManagerEventsWithoutADragAreNoInput) {
  // SDL hands on every X event it reads, its wake-up of a waiting loop too: counted as input,
  // each started frames that nothing asked for.
  SDL_SysWMmsg property{};
  property.subsystem = SDL_SYSWM_X11;
  property.msg.x11.event.type = PropertyNotify;
  SDL_Event wm{};
  wm.type = SDL_SYSWMEVENT;
  wm.syswm.msg = &property;
  // No X message is attached to this one; add has to return false without reading through msg.
  SDL_Event empty_wm{};
  empty_wm.type = SDL_SYSWMEVENT;
  const struct {
    const char* name;
    SDL_Event event;
    bool input;
  } cases[] = {
      {"a property change", wm, false},
      {"a message without its X event", empty_wm, false},
      {"pointer motion", motion(1, 5, 5), true},
      {"a key", key(SDLK_a, SDL_SCANCODE_A, 0), true},
      {"a close", window(SDL_WINDOWEVENT_CLOSE), true},
  };
  for (const auto& c : cases) {
    FrameInputBuilder builder;
    // The value add returns is the subject here: true when the event counts as input for a frame,
    // false when it can be passed over.
    EXPECT_EQ(builder.add(c.event), c.input) << c.name;
  }
}

TEST(FrameInputBuilder, WindowEvents) {
  EXPECT_TRUE(frame_of({window(SDL_WINDOWEVENT_CLOSE)}).close_requested);
  // Inside and focused follow the last event in the frame: leaving undoes an earlier motion, and
  // entering undoes an earlier leave.
  EXPECT_FALSE(frame_of({motion(1, 5, 5), window(SDL_WINDOWEVENT_LEAVE)}).pointer_inside);
  EXPECT_TRUE(frame_of({window(SDL_WINDOWEVENT_LEAVE), window(SDL_WINDOWEVENT_ENTER)}).pointer_inside);
  EXPECT_FALSE(frame_of({window(SDL_WINDOWEVENT_FOCUS_LOST)}).focused);
  EXPECT_TRUE(frame_of({window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED)}).focused);
}

// Velocity is the distance between the oldest and newest samples still in the window, divided by
// the time between them, in points per second: 30 points in 30 ms give 1000. In the second case
// the sample from 900 is 140 ms old and drops out, leaving 20 points in 40 ms, or 500. Fewer than
// two samples give zero. In the last case a sample is 10 ms newer than the tick; an unsigned now -
// ms would wrap to a huge age and drop it, giving zero instead of -1000.
TEST(PointerVelocity, MeasuresTheLastEightyMilliseconds) {
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, Vec2>> samples;
    std::uint32_t now;
    Vec2 velocity;
  } cases[] = {
      {"steady motion", {{1000, {0, 0}}, {1010, {10, 0}}, {1020, {20, 0}}, {1030, {30, 0}}}, 1030, {1000, 0}},
      {"older samples fall out", {{900, {-500, 0}}, {1000, {0, 0}}, {1040, {0, 20}}}, 1040, {0, 500}},
      {"at rest since", {{1000, {0, 0}}, {1010, {10, 0}}}, 1200, {0, 0}},
      {"one sample", {{1000, {0, 0}}}, 1000, {0, 0}},
      {"no samples", {}, 1000, {0, 0}},
      {"timestamps after the tick read", {{1000, {0, 0}}, {1020, {-20, 0}}}, 1010, {-1000, 0}},
  };
  for (const auto& c : cases) {
    PointerVelocity velocity;
    for (const auto& [ms, pos] : c.samples)
      velocity.add(ms, pos);
    EXPECT_EQ(velocity.at(c.now), c.velocity) << c.name;
  }
}

TEST(FrameInputBuilder, VelocityComesFromMotionAndEndsWhenThePointerLeaves) {
  FrameInputBuilder builder;
  builder.add(motion(2000, 0, 0));
  builder.add(motion(2050, 0, 100));
  // 100 points in the 50 ms between the samples make 2000; dividing by the 60 ms up to the tick
  // would give about 1667.
  EXPECT_EQ(builder.take(at_ticks(2060)).pointer_velocity, (Vec2{0, 2000}));
  builder.add(window(SDL_WINDOWEVENT_LEAVE));
  // The samples are just 61 and 11 ms old, still within the window, so the zero comes from the
  // leave and not from their age.
  EXPECT_EQ(builder.take(at_ticks(2061)).pointer_velocity, (Vec2{0, 0}));
}

// The delta compares the pointer at one take with the pointer at the take before, so a take
// without events gives zero. Leaving throws the old position away, and the first position after
// coming back only sets a new starting point.
TEST(FrameInputBuilder, PointerDeltaIsTheMovementSinceThePreviousFrameInside) {
  FrameInputBuilder builder;
  builder.add(motion(10, 100, 100));
  EXPECT_EQ(builder.take(at_ticks(10)).pointer_delta, (Vec2{0, 0}));  // nothing to compare with yet
  builder.add(motion(20, 103, 98));
  builder.add(motion(30, 110, 90));
  // From 100, 100 to 110, 90: the stop at 103, 98 in between doesn't count separately.
  EXPECT_EQ(builder.take(at_ticks(30)).pointer_delta, (Vec2{10, -10}));  // both motions of the frame
  EXPECT_EQ(builder.take(at_ticks(40)).pointer_delta, (Vec2{0, 0}));     // at rest
  builder.add(button(SDL_BUTTON_LEFT, true, 1, 120, 90));                // a press moves it too
  EXPECT_EQ(builder.take(at_ticks(50)).pointer_delta, (Vec2{10, 0}));
  builder.add(window(SDL_WINDOWEVENT_LEAVE));
  EXPECT_EQ(builder.take(at_ticks(60)).pointer_delta, (Vec2{0, 0}));
  // Coming back elsewhere is no movement: the pointer was not seen in between.
  builder.add(motion(70, 500, 500));
  EXPECT_EQ(builder.take(at_ticks(70)).pointer_delta, (Vec2{0, 0}));
  builder.add(motion(80, 501, 500));
  // The delta is measured from the point of return, 500, 500, not from 120, 90 where the pointer
  // was last seen before leaving.
  EXPECT_EQ(builder.take(at_ticks(80)).pointer_delta, (Vec2{1, 0}));
}

}  // namespace
}  // namespace qv
