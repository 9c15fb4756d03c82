/*
 * Gathers SDL events into one pending FrameInput and hands it over once a frame. The add method
 * updates the pending input itself or passes the event to a helper for keys, buttons, windows or
 * drags; take then fills in what depends on the clock and the window, and starts the next input
 * with the lasting state alone. Events have to be added in the order they came, since held keys,
 * buttons and drag positions build on earlier ones. Drag positions stay in screen coordinates
 * until take, because only there is the window's origin known.
 */
#include "platform/frame_input_builder.h"

#include <algorithm>
#include <utility>

#include "app/editing/keys.h"
#include "platform/xdnd.h"

namespace qv {

// Key codes go from SDL into the input unconverted, so the App's constants must equal SDL's. A
// mismatch stops the build here instead of leaving a key dead.
static_assert(keys::Escape == SDLK_ESCAPE && keys::Return == SDLK_RETURN && keys::Delete == SDLK_DELETE);
static_assert(keys::KeypadEnter == SDLK_KP_ENTER);
static_assert(keys::F1 == SDLK_F1 && keys::Right == SDLK_RIGHT && keys::Up == SDLK_UP &&
              keys::Home == SDLK_HOME && keys::PageUp == SDLK_PAGEUP && keys::PageDown == SDLK_PAGEDOWN);
static_assert(keys::Backspace == SDLK_BACKSPACE && keys::Space == SDLK_SPACE && keys::letter('z') == SDLK_z);
// Scancodes are passed on unconverted too; they name a place on the keyboard, whatever the layout.
static_assert(keys::SCANCODE_1 == SDL_SCANCODE_1 && keys::SCANCODE_9 == SDL_SCANCODE_9);
static_assert(keys::Left == SDLK_LEFT && keys::Down == SDLK_DOWN && keys::LeftBracket == SDLK_LEFTBRACKET &&
              keys::RightBracket == SDLK_RIGHTBRACKET && keys::digit(1) == SDLK_1 &&
              keys::digit(9) == SDLK_9);

namespace {

// Bounds the memory a fast mouse can take: at 1000 events a second 80 ms would hold about 80
// samples, so there the cap shortens the window to about 64 ms.
constexpr std::size_t kMaxSamples = 64;

// Any bit of the mask is enough: KMOD_CTRL holds both the left and the right key.
bool has(std::uint16_t mods, int mask) {
  return (mods & mask) != 0;
}

// The letter a shortcut means: the logical key when the layout gives a Latin letter, else the
// key at that place on a US keyboard, so Ctrl+C still copies with a Cyrillic layout.
char shortcut_letter(SDL_Keycode key, SDL_Scancode scancode) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>(key);
  // With a Cyrillic layout the key at C gives a code outside a to z, but its scancode lies two
  // after SDL_SCANCODE_A, so the result is 'a' + 2 = 'c'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  // Zero matches no shortcut.
  return 0;
}

}  // namespace

KeyMods key_mods(std::uint16_t sdl_mods) {
  return {.ctrl = has(sdl_mods, KMOD_CTRL),
          .shift = has(sdl_mods, KMOD_SHIFT),
          .alt = has(sdl_mods, KMOD_ALT),
          .super = has(sdl_mods, KMOD_GUI)};
}

void PointerVelocity::add(std::uint32_t ms, Vec2 pos) {
  // The new sample goes in first: its own age is 0, so the loop below stops at it at the latest
  // and never empties the queue. The unsigned subtraction also stays right when the millisecond
  // counter wraps.
  samples_.push_back({ms, pos});
  while (samples_.size() > kMaxSamples || ms - samples_.front().ms > kWindowMs)
    samples_.pop_front();
}

Vec2 PointerVelocity::at(std::uint32_t now_ms) const {
  // Measures from the oldest fresh sample to the newest. With x = 0 at 100 ms and x = 20 at 150
  // ms, a call at 160 ms gives 20 / 0.05 = 400 points per second; at 240 ms both are stale and the
  // result is zero.
  const Sample* first = nullptr;
  for (const Sample& sample : samples_) {
    // Timestamps can run slightly ahead of the tick read afterwards; those count as fresh.
    const bool fresh = sample.ms >= now_ms || now_ms - sample.ms <= kWindowMs;
    if (fresh) {
      first = &sample;
      break;
    }
  }
  if (first == nullptr) return {};
  const Sample& last = samples_.back();
  // One sample, or several with the same timestamp, give no time span to divide by.
  if (last.ms <= first->ms) return {};
  const float seconds = static_cast<float>(last.ms - first->ms) / 1000.0f;
  return (last.pos - first->pos) / seconds;
}

bool FrameInputBuilder::add(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const Vec2 pos{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
      pending_.pointer = pos;
      pending_.pointer_inside = true;
      // The event's own timestamp is used, so moves handled in one burst keep their true spacing.
      velocity_.add(event.motion.timestamp, pos);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      add_button(event.button);
      break;
    case SDL_MOUSEWHEEL: {
      // Positive values move the content right and down: a wheel turned away from the user
      // gives a positive y.
      const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // SDL's x is positive to the right, where the content has to move left, hence the minus:
      // half a notch right gives -20, one notch away from the user +40.
      pending_.scroll.x -= event.wheel.preciseX * direction * kScrollPerNotch;
      pending_.scroll.y += event.wheel.preciseY * direction * kScrollPerNotch;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      add_key(event.key);
      break;
    case SDL_TEXTINPUT:
      pending_.text += event.text.text;
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) pending_.dropped_files.emplace_back(event.drop.file);
      files_over_root_.reset();
      // Each file of a drop comes as an event of its own, and all of them get the same point.
      dropped_at_root_ = drop_root_;
      break;
    case SDL_DROPTEXT:
      if (event.drop.file != nullptr) pending_.dropped_texts.emplace_back(event.drop.file);
      files_over_root_.reset();
      dropped_at_root_ = drop_root_;
      break;
    case SDL_DROPCOMPLETE:
      files_over_root_.reset();
      // Kept until now because the files of one drop may be spread over several frames, while take
      // clears dropped_at_root_ each time.
      drop_root_.reset();
      break;
    case SDL_SYSWMEVENT:
      // SDL hands on every X event here, its own wake-ups too; what else they mean comes as
      // events of their own.
      if (event.syswm.msg == nullptr) return false;
      if (const auto xdnd = read_xdnd(*event.syswm.msg)) {
        add_xdnd(*xdnd);
        return true;
      }
      // A list is looked for only after a drop, and the first one found ends the wait, so later
      // messages are not taken for a second answer.
      if (drop_answer_due_) {
        if (const auto list = read_dropped_uri_list(*event.syswm.msg)) {
          drop_answer_due_ = false;
          for (std::string& line : web_lines_of_uri_list(*list))
            pending_.dropped_texts.push_back(std::move(line));
          dropped_at_root_ = drop_root_;
          return true;
        }
      }
      return false;
    case SDL_QUIT:  // also what SDL makes of SIGINT and SIGTERM
      pending_.close_requested = true;
      break;
    case SDL_WINDOWEVENT:
      add_window(event.window);
      break;
    default:
      break;
  }
  // Types not handled above get here too, so only window-manager messages can return false.
  return true;
}

void FrameInputBuilder::add_xdnd(const XdndMessage& message) {
  switch (message.kind) {
    case XdndMessage::Kind::Enter:
      // Nothing to record yet: the hover begins with the first Position.
      break;
    case XdndMessage::Kind::Position:
      files_over_root_ = Vec2{static_cast<float>(message.root_x), static_cast<float>(message.root_y)};
      break;
    case XdndMessage::Kind::Leave:
      files_over_root_.reset();
      break;
    case XdndMessage::Kind::Drop:
      drop_answer_due_ = true;
      // The position used is that of the last Position message, so it has to be saved before the
      // hover is cleared.
      drop_root_ = files_over_root_;
      files_over_root_.reset();
      break;
  }
}

void FrameInputBuilder::add_key(const SDL_KeyboardEvent& key) {
  const bool down = key.type == SDL_KEYDOWN;
  const std::uint16_t mods = key.keysym.mod;
  auto& held = pending_.held_keys;
  // Removing the key first keeps it in the list at most once, although key repeat sends further
  // presses without a release.
  held.erase(std::remove(held.begin(), held.end(), key.keysym.sym), held.end());
  if (down) held.push_back(key.keysym.sym);
  // text_at places the key among the typed text: after "ab" it is 2, so text that follows in the
  // same frame can be told from text before it.
  pending_.keys.push_back({.key = key.keysym.sym,
                           .scancode = key.keysym.scancode,
                           .down = down,
                           .repeat = key.repeat != 0,
                           .mods = key_mods(mods),
                           .text_at = static_cast<std::uint32_t>(pending_.text.size())});
  // A held shortcut copies or pastes once, not at the key-repeat rate.
  if (!down || key.repeat != 0 || has(mods, KMOD_ALT)) return;
  const bool ctrl = has(mods, KMOD_CTRL);
  const bool shift = has(mods, KMOD_SHIFT);
  if (key.keysym.sym == SDLK_INSERT) {
    // Ctrl+Insert copies and Shift+Insert pastes; with both held neither happens.
    if (ctrl && !shift) pending_.copy = true;
    if (shift && !ctrl) pending_.paste = true;
    return;
  }
  if (!ctrl) return;
  // Shift is not looked at here, so Ctrl+Shift+C copies as well.
  switch (shortcut_letter(key.keysym.sym, key.keysym.scancode)) {
    case 'c':
      pending_.copy = true;
      break;
    case 'v':
      pending_.paste = true;
      break;
    case 'x':
      pending_.cut = true;
      break;
    default:
      break;
  }
}

void FrameInputBuilder::add_button(const SDL_MouseButtonEvent& button) {
  // The App counts left, right, middle from 0, while SDL counts left, middle, right from 1, so the
  // numbers cannot be derived by subtraction.
  int index = -1;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      index = 0;
      break;
    case SDL_BUTTON_RIGHT:
      index = 1;
      break;
    case SDL_BUTTON_MIDDLE:
      index = 2;
      break;
    default:
      // Other buttons leave before the pending input is touched.
      return;
  }
  const bool down = button.type == SDL_MOUSEBUTTONDOWN;
  const Vec2 pos{static_cast<float>(button.x), static_cast<float>(button.y)};
  pending_.pointer = pos;
  pending_.buttons_down[static_cast<std::size_t>(index)] = down;
  // A press and release within one frame leave buttons_down false; this list still shows both.
  pending_.buttons.push_back({.button = index, .down = down, .clicks = button.clicks, .pos = pos});
}

void FrameInputBuilder::add_window(const SDL_WindowEvent& window) {
  switch (window.event) {
    case SDL_WINDOWEVENT_ENTER:
      pending_.pointer_inside = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      pending_.pointer_inside = false;
      // Samples from before the exit must not be joined with those after a return elsewhere.
      velocity_.clear();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      pending_.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      pending_.focused = false;
      pending_.held_keys.clear();  // their releases go to another window
      break;
    case SDL_WINDOWEVENT_CLOSE:
      pending_.close_requested = true;
      break;
    default:
      break;
  }
}

FrameInput FrameInputBuilder::take(const FrameContext& clock) {
  FrameInput input = std::move(pending_);
  input.now = clock.now;
  input.window_size = clock.window_size;
  input.mods = key_mods(clock.mod_state);
  input.pointer_velocity = velocity_.at(clock.ticks);
  // There is no delta in the first frame after one that ended outside, so a pointer that left at x
  // = 10 and returns at x = 300 does not count as a move of 290.
  if (input.pointer_inside && last_pointer_) input.pointer_delta = input.pointer - *last_pointer_;
  last_pointer_ = input.pointer_inside ? std::optional<Vec2>(input.pointer) : std::nullopt;
  // A drag at (500, 300) over a window at (400, 200) becomes (100, 100). The position is kept, so
  // a drag that rests still shows in frames without a new message.
  if (files_over_root_) input.files_over = *files_over_root_ - clock.window_origin;
  if (dropped_at_root_) input.drop_point = *dropped_at_root_ - clock.window_origin;
  // The drop point belongs to this frame alone.
  dropped_at_root_.reset();

  // Keys, text, scroll and drops start empty again. What lasts is copied back from input, as
  // pending_ was moved from above.
  pending_ = FrameInput{};
  pending_.pointer = input.pointer;
  pending_.pointer_inside = input.pointer_inside;
  pending_.buttons_down = input.buttons_down;
  pending_.focused = input.focused;
  pending_.held_keys = input.held_keys;
  return input;
}

}  // namespace qv
