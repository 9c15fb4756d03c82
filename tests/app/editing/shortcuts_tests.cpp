/*
 * Tests what the keyboard does, in three layers. First come pure lookups: a key event goes into
 * key_command and the command it means comes out. Then the help's shortcut table is parsed back
 * into key chords and compared with those lookups in both directions, so that the two cannot drift
 * apart unnoticed. Last, key events are sent through App::handle_key or App::handle_input on a
 * test app, and the board, tools, hints, undo steps and unsaved mark are checked afterwards. Time
 * comes from the test app's clock, so tests step it by hand, and the language is shared by the
 * whole process, so the fixture resets it.
 */
#include "app/editing/shortcuts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/canvas/camera.h"
#include "app/editing/adding.h"
#include "app/editing/keys.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/test_app.h"

namespace qv {
namespace {

using enum KeyCommand;

// A key event; `mods` holds 'c' for Ctrl, 's' for Shift, 'a' for Alt.
KeyEvent press(std::int32_t key, std::string_view mods = "", std::int32_t scancode = 0) {
  // Leaves `down` and `repeat` at their defaults; release() and repeated() change them on a copy.
  // Each modifier is looked up on its own, so "ca" and "ac" give the same event and an empty
  // string gives none.
  KeyEvent event;
  event.key = key;
  event.scancode = scancode;
  event.mods = {.ctrl = mods.find('c') != std::string_view::npos,
                .shift = mods.find('s') != std::string_view::npos,
                .alt = mods.find('a') != std::string_view::npos};
  return event;
}

// Takes the event by value, so the press it was made from can still be used, and keeps key,
// scancode and modifiers as they were.
KeyEvent release(KeyEvent event) {
  event.down = false;
  return event;
}

KeyEvent repeated(KeyEvent event) {
  event.repeat = true;
  return event;
}

std::int32_t L(char c) {
  return keys::letter(c);
}

// The physical digit key of the main row.
std::int32_t digit_scancode(int n) {
  // Holds for n from 1 to 9: digit_scancode(3) is SCANCODE_1 + 2. For 0 it would give the code
  // before that of 1, so the Ctrl+0 row passes its own scancode.
  return keys::SCANCODE_1 + n - 1;
}

// ---------------------------------------------------------------------------------------
// Which command each key event means

struct CommandCase {
  // Shown by SCOPED_TRACE when the row fails, so it should say which key and which situation the
  // row stands for.
  const char* name;
  KeyEvent key;
  KeyCommand expected;
  // Last and defaulted, so only the rows whose meaning depends on what the app is doing need to
  // give it. In this table those are the Enter rows.
  KeyState state = {};
};

// Many rows come in groups that share a key and differ only in modifiers, because that is where an
// earlier match could swallow a later one: Alt+Ctrl+S has to be SaveNow although Alt+S is Snip.
// When a command moves to another key, change its row here and the help's table together.
TEST(KeyCommandTable, EveryRowInMatchingOrder) {
  // Enter is the key whose meaning changes with the state: ToggleCrop while cropping, None while
  // editing text, and otherwise EnterFocus unless Ctrl is held.
  constexpr KeyState cropping{.crop_active = true};
  constexpr KeyState editing{.text_editing = true};
  const std::vector<CommandCase> cases = {
      // Saved views come first and read the physical key.
      {"Ctrl+Shift+3", press('3', "cs", digit_scancode(3)), SaveView},
      {"Ctrl+3", press('3', "c", digit_scancode(3)), RecallView},
      {"Ctrl+Shift+3 where Shift makes it #", press('#', "cs", digit_scancode(3)), SaveView},
      {"Ctrl+3 on a layout with \" there", press('"', "c", digit_scancode(3)), RecallView},
      {"Ctrl+4 without a physical key", press('4', "c"), RecallView},
      {"Ctrl+keypad 1", press(keys::scancode_key(89), "c", 89), None},
      {"Ctrl+0", press('0', "c", 39), None},
      {"Ctrl+Alt+3", press('3', "ca", digit_scancode(3)), None},
      {"Ctrl+Alt+1", press('1', "ca", digit_scancode(1)), None},
      {"Ctrl+3 released", release(press('3', "c", digit_scancode(3))), None},
      // Q is the radial menu, on press and release.
      {"Q", press(L('q')), RadialMenu},
      {"Q released", release(press(L('q'))), RadialMenu},
      {"Shift+Alt+Q", press(L('q'), "sa"), RadialMenu},
      {"Ctrl+Q", press(L('q'), "c"), None},
      {"Ctrl+Q released", release(press(L('q'), "c")), None},
      // Ctrl+V with any other modifiers is the paste request, never a V row.
      {"Ctrl+V", press(L('v'), "c"), PasteRequest},
      {"Alt+Ctrl+V", press(L('v'), "ca"), PasteRequest},
      {"Ctrl+Shift+V", press(L('v'), "cs"), PasteRequest},
      {"Alt+V", press(L('v'), "a"), SpaceDown},
      {"V", press(L('v')), StudyForward},
      {"Shift+V", press(L('v'), "s"), StudyBackward},
      // Other releases do nothing.
      {"N released", release(press(L('n'))), None},
      // Arrows
      {"Alt+Left", press(keys::Left, "a"), AlignLeft},
      {"Alt+Right", press(keys::Right, "a"), AlignRight},
      {"Alt+Up", press(keys::Up, "a"), AlignTop},
      {"Alt+Ctrl+Down", press(keys::Down, "ac"), AlignBottom},
      {"Ctrl+Left", press(keys::Left, "c"), None},
      {"Left", press(keys::Left), Nudge},
      {"Shift+Up", press(keys::Up, "s"), Nudge},
      {"Right repeated", repeated(press(keys::Right)), Nudge},
      // Keys with any modifiers
      {"Escape", press(keys::Escape), EscapeChain},
      {"Ctrl+Shift+Escape", press(keys::Escape, "cs"), EscapeChain},
      {"Delete", press(keys::Delete), DeleteChain},
      {"Ctrl+Backspace", press(keys::Backspace, "c"), DeleteChain},
      {"Home", press(keys::Home), FitView},
      {"Alt+Home", press(keys::Home, "a"), FitView},
      {"[", press(keys::LeftBracket), OpacityDown},
      {"Shift+]", press(keys::RightBracket, "s"), OpacityUp},
      {"F1", press(keys::F1), ToggleHelp},
      {"Alt+F1", press(keys::F1, "a"), ToggleHelp},
      // Enter
      {"Enter while cropping", press(keys::Return), ToggleCrop, cropping},
      {"Ctrl+Enter while cropping", press(keys::Return, "c"), ToggleCrop, cropping},
      {"Ctrl+Enter", press(keys::Return, "c"), None},
      {"Enter while editing", press(keys::Return), None, editing},
      {"Enter", press(keys::Return), EnterFocus},
      {"Shift+Enter", press(keys::Return, "s"), EnterFocus},
      // 1
      {"1", press('1', "", digit_scancode(1)), Zoom100},
      {"Shift+1", press('1', "s", digit_scancode(1)), Zoom100},
      // Letters
      {"Ctrl+A", press(L('a'), "c"), SelectAll},
      {"Ctrl+Shift+A", press(L('a'), "cs"), SelectAll},
      {"Alt+A", press(L('a'), "a"), None},
      {"Shift+A", press(L('a'), "s"), None},
      {"A", press(L('a')), OpenAdjust},
      {"Alt+Ctrl+B", press(L('b'), "ac"), None},
      {"Alt+B", press(L('b'), "a"), ColorBlindCheck},
      {"Alt+Shift+B", press(L('b'), "as"), ColorBlindCheck},
      {"Ctrl+B", press(L('b'), "c"), None},
      {"Shift+B", press(L('b'), "s"), BoardValues},
      {"B", press(L('b')), BlackAndWhite},
      {"Ctrl+C", press(L('c'), "c"), None},
      {"Ctrl+Alt+C", press(L('c'), "ca"), None},
      {"Alt+C", press(L('c'), "a"), AlignCenter},
      {"Shift+C", press(L('c'), "s"), TurnSpiral},
      {"C", press(L('c')), CycleGuide},
      {"Ctrl+D", press(L('d'), "c"), Duplicate},
      {"Shift+D", press(L('d'), "s"), ToggleDrawingsShown},
      {"D", press(L('d')), ToggleDrawMode},
      {"Alt+D", press(L('d'), "a"), ToggleDrawMode},
      {"Ctrl+E", press(L('e'), "c"), OpenExport},
      {"Shift+E", press(L('e'), "s"), None},
      {"E", press(L('e')), AddImageSlot},
      {"Ctrl+F", press(L('f'), "c"), OpenSearch},
      {"F", press(L('f')), FitView},
      {"Shift+F", press(L('f'), "s"), FitView},
      {"Ctrl+Shift+G", press(L('g'), "cs"), ToggleGroup},
      {"Ctrl+G", press(L('g'), "c"), FrameSelection},
      {"Shift+G", press(L('g'), "s"), ArrangeSameHeight},
      {"G", press(L('g')), ArrangeGrid},
      {"Alt+H", press(L('h'), "a"), SpaceAcross},
      {"H", press(L('h')), ToggleHelp},
      {"Ctrl+H", press(L('h'), "c"), ToggleHelp},
      {"Ctrl+I", press(L('i'), "c"), None},
      {"I", press(L('i')), TogglePicker},
      {"Ctrl+J", press(L('j'), "c"), None},
      {"Shift+J", press(L('j'), "s"), RemovePerspective},
      {"J", press(L('j')), PerspectiveTool},
      {"Ctrl+K", press(L('k'), "c"), None},
      {"Shift+K", press(L('k'), "s"), MeasureTool},
      {"Alt+L", press(L('l'), "a"), SortLight},
      {"Alt+Ctrl+L", press(L('l'), "ac"), SortLight},
      {"Ctrl+L", press(L('l'), "c"), None},
      {"Shift+L", press(L('l'), "s"), TogglePin},
      {"L", press(L('l')), ToggleLock},
      {"Alt+M", press(L('m'), "a"), AlignMiddle},
      {"Ctrl+M", press(L('m'), "c"), None},
      {"Shift+M", press(L('m'), "s"), Mirror},
      {"Ctrl+N", press(L('n'), "c"), None},
      {"Shift+N", press(L('n'), "s"), CycleNoteColor},
      {"N", press(L('n')), AddNote},
      {"Ctrl+O", press(L('o'), "c"), OpenBoards},
      {"O", press(L('o')), None},
      {"Ctrl+P", press(L('p'), "c"), None},
      {"P", press(L('p')), Palette6},
      {"Shift+P", press(L('p'), "s"), Palette10},
      {"Alt+R", press(L('r'), "a"), SortColor},
      {"Alt+Ctrl+R", press(L('r'), "ac"), SortColor},
      {"Ctrl+R", press(L('r'), "c"), None},
      {"R", press(L('r')), RotateCw},
      {"Shift+R", press(L('r'), "s"), RotateCcw},
      {"Alt+S", press(L('s'), "a"), Snip},
      {"Alt+Ctrl+S", press(L('s'), "ac"), SaveNow},
      {"Ctrl+Shift+S", press(L('s'), "cs"), SaveAsFile},
      {"Ctrl+S", press(L('s'), "c"), SaveNow},
      {"Shift+S", press(L('s'), "s"), GesturePractice},
      {"S", press(L('s')), Surprise},
      {"Ctrl+T", press(L('t'), "c"), OpenTags},
      {"T", press(L('t')), AlwaysOnTop},
      {"Ctrl+X", press(L('x'), "c"), None},
      {"Shift+X", press(L('x'), "s"), ResetCrop},
      {"X", press(L('x')), ToggleCrop},
      {"Alt+X", press(L('x'), "a"), None},
      {"Ctrl+Y", press(L('y'), "c"), Redo},
      {"Y", press(L('y')), None},
      {"Ctrl+Shift+Z", press(L('z'), "cs"), Redo},
      {"Ctrl+Z", press(L('z'), "c"), Undo},
      {"Z", press(L('z')), None},
      // Not in the table
      {"U", press(L('u')), None},
      {"2", press('2', "", digit_scancode(2)), None},
      {"Tab", press(keys::Tab), None},
      {"Space", press(keys::Space), None},
  };
  for (const CommandCase& c : cases) {
    // Each row is checked on its own and EXPECT goes on after a failure, so one run reports every
    // row that disagrees.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_command(c.key, c.state), c.expected);
  }
}

// Steps are in screen directions with y growing downwards, so Up is negative. Shift makes a step
// ten times as long.
TEST(KeyCommandTable, NudgeStepsAndOpacitySteps) {
  EXPECT_EQ(nudge_step(press(keys::Left)), (Vec2{-1, 0}));
  EXPECT_EQ(nudge_step(press(keys::Right, "s")), (Vec2{10, 0}));
  EXPECT_EQ(nudge_step(press(keys::Up)), (Vec2{0, -1}));
  EXPECT_EQ(nudge_step(press(keys::Down, "s")), (Vec2{0, 10}));

  struct Step {
    float from;
    float step;
    float to;
  };
  // The result is rounded to a tenth and kept between 0.1 and 1.0. From 0.55 a step up gives 0.65
  // and lands on 0.7; from 0.33 a step down gives 0.23 and lands on 0.2. At either end a further
  // step stays put, so the window can never be stepped to fully invisible.
  for (const Step& s :
       {Step{1.0f, 0.1f, 1.0f}, Step{1.0f, -0.1f, 0.9f}, Step{0.8f, -0.1f, 0.7f}, Step{0.1f, -0.1f, 0.1f},
        Step{0.55f, 0.1f, 0.7f}, Step{0.33f, -0.1f, 0.2f}, Step{0.0f, 0.1f, 0.1f}}) {
    SCOPED_TRACE(s.from);
    // Tenths have no exact float form, so the comparison allows for the last few bits.
    EXPECT_FLOAT_EQ(stepped_opacity(s.from, s.step), s.to);
  }
}

// ---------------------------------------------------------------------------------------
// The help's table and the dispatch agree

struct Chord {
  std::int32_t key = 0;
  KeyMods mods;
  // True for texts that begin with "Hold ". Such a key acts for as long as it is down, so it may
  // not be a command of the key table at all.
  bool held = false;
  // For a parsed chord, the key name with "Hold " and the modifiers taken off, used in failure
  // messages. For the entries of unlisted_keys() it says why the key is there.
  std::string text;
};

// Gives one part more than there are separators, so a text without any comes back whole and an
// empty text gives one empty part. The parts are views into `text`, which must outlive them. `by`
// must not be empty: it would be found at 0 each time and nothing would be removed.
std::vector<std::string_view> split(std::string_view text, std::string_view by) {
  std::vector<std::string_view> parts;
  for (std::size_t at; (at = text.find(by)) != std::string_view::npos; text.remove_prefix(at + by.size()))
    parts.push_back(text.substr(0, at));
  // What is left after the last separator is a part too.
  parts.push_back(text);
  return parts;
}

// The key names the help uses for keys that are not one character.
std::vector<std::int32_t> named_keys(std::string_view name) {
  // One name can stand for several keys, hence a list. An empty list means the text names no key,
  // which chords_of() takes as a pointer gesture, so a new key name in the help has to be added
  // here or its row is silently passed over.
  if (name == "Del") return {keys::Delete};
  if (name == "Enter") return {keys::Return};
  if (name == "arrows" || name == "Arrows") return {keys::Left, keys::Right, keys::Up, keys::Down};
  // Compared as a whole because the ellipsis takes several bytes, so the text would not pass the
  // one-character tests below.
  if (name == "1…9") return {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return {L(static_cast<char>(name[0] - 'A' + 'a'))};
  // For these characters the key value is the character itself. The digit 0 is left out, as no
  // help text handled here uses it as a key.
  if (name.size() == 1 && (name[0] == '[' || name[0] == ']' || (name[0] >= '1' && name[0] <= '9')))
    return {name[0]};
  return {};
}

// The key chords a keys text of the help names. Pointer gestures ("Ctrl+click empty spot",
// "Double-click", "Scroll / pinch") name none. A bare letter after a chord with modifiers takes
// them too: "Alt+C / M" is Alt+C and Alt+M.
std::vector<Chord> chords_of(std::string_view text) {
  // Works from the outside in: ", " separates groups, " / " separates alternatives within a group,
  // and then each alternative loses its "Hold " and its modifiers until a key name is left.
  // "Ctrl+Shift+1…9 / Ctrl+1…9" gives 18 chords, nine with Ctrl and Shift and nine with Ctrl
  // alone.
  std::vector<Chord> chords;
  for (std::string_view group : split(text, ", ")) {
    // Declared inside the group loop so that modifiers are not carried over a comma: in "Alt+C /
    // M, G" the M takes Alt but the G does not.
    KeyMods previous;
    bool previous_had_mods = false;
    for (std::string_view part : split(group, " / ")) {
      bool held = false;
      if (part.starts_with("Hold ")) {
        held = true;
        part.remove_prefix(5);
      }
      KeyMods mods;
      bool any_mod = false;
      // Takes off one modifier per pass, in whatever order they are written. "Ctrl+Shift+G" goes
      // through "Shift+G" to "G", and the next pass finds no modifier and leaves the loop.
      for (;;) {
        if (part.starts_with("Ctrl+")) {
          mods.ctrl = true;
        } else if (part.starts_with("Shift+")) {
          mods.shift = true;
        } else if (part.starts_with("Alt+")) {
          mods.alt = true;
        } else {
          break;
        }
        any_mod = true;
        part.remove_prefix(part.find('+') + 1);
      }
      const std::vector<std::int32_t> found = named_keys(part);
      // Leaves `previous` as it was, so a letter after the gesture can still take the modifiers of
      // the chord before it.
      if (found.empty()) continue;  // a pointer gesture
      // Only single letters take over modifiers. A bracket, a digit or a named key such as Del
      // after a chord is read as standing alone.
      if (!any_mod && previous_had_mods && part.size() == 1 && std::isalpha(part[0])) mods = previous;
      previous = mods;
      // Stays true once a chord in the group had modifiers, so that a whole run of letters takes
      // them: "Alt+C / M / H" gives Alt on all three, because M's own `mods` were already replaced
      // by those of C.
      previous_had_mods = any_mod || previous_had_mods;
      for (std::int32_t key : found)
        chords.push_back({key, mods, held, std::string(part)});
    }
  }
  return chords;
}

// Turns a chord from the help into the press a keyboard would send. Digits also get their main-row
// scancode, since the saved views read the physical key; other keys keep the default scancode.
KeyEvent event_of(const Chord& chord) {
  KeyEvent event;
  event.key = chord.key;
  event.mods = chord.mods;
  if (chord.key >= '1' && chord.key <= '9') event.scancode = digit_scancode(chord.key - '0');
  return event;
}

// True when every listed modifier is pressed; further pressed ones are allowed. A key listed
// without modifiers therefore covers all its combinations: F covers Shift+F, while Ctrl+Shift+G
// does not cover Ctrl+G.
bool mods_within(const KeyMods& listed, const KeyMods& pressed) {
  return (!listed.ctrl || pressed.ctrl) && (!listed.shift || pressed.shift) && (!listed.alt || pressed.alt);
}

// Keys the dispatch handles beyond what the help lists: second keys for listed commands and
// commands that need no explaining.
const std::vector<Chord>& unlisted_keys() {
  // An entry without modifiers excuses the key under every combination, and one with Ctrl excuses
  // only combinations that include Ctrl. Keep entries as narrow as possible, because whatever they
  // cover is no longer required to appear in the help.
  static const std::vector<Chord> keys_ = {
      {keys::Home, {}, false, "Home, as F"},
      {keys::F1, {}, false, "F1, as H"},
      {keys::Backspace, {}, false, "Backspace, as Del"},
      {keys::Escape, {}, false, "Escape"},
      {L('y'), {.ctrl = true}, false, "Ctrl+Y, as Ctrl+Shift+Z"},
      {L('a'), {.ctrl = true}, false, "Ctrl+A"},
      {L('s'), {.ctrl = true}, false, "Ctrl+S"},
  };
  return keys_;
}

TEST(ShortcutTable, SectionsHoldTheirRows) {
  std::vector<std::size_t> sizes;
  for (const ShortcutSection& section : SHORTCUT_SECTIONS)
    sizes.push_back(section.rows.size());
  // Adding or removing a help row changes one of these counts, so the change has to be made here
  // on purpose as well.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{17, 9, 8, 11, 4, 7}));
  // Two samples guard the order of rows, which the counts cannot see. The second one is the last
  // row of the last section.
  EXPECT_EQ(SHORTCUT_SECTIONS[0].rows[3].keys, "Ctrl+Shift+1…9 / Ctrl+1…9");
  EXPECT_EQ(SHORTCUT_SECTIONS[5].rows[6].description, "show / hide this help");
}

// Looks for the exact English text, so changing even one character of a help text requires the
// same change in the translation tables. It shows that a row exists, not that its translation says
// anything.
bool has_row(const std::array<Translation, TEXT_ROWS>& table, std::string_view english) {
  return std::any_of(table.begin(), table.end(), [&](const Translation& t) { return t.english == english; });
}

// Keys texts made only of letters, digits, brackets, Ctrl and Alt read the same in every language;
// any other text of the table needs its translations.
bool reads_the_same_everywhere(std::string_view keys) {
  // Works on a copy because the parts that never change are cut out first. "Ctrl+T / Ctrl+F"
  // becomes "T / F" and reads the same everywhere, while "Ctrl+click" leaves "click", whose small
  // letters mark it as words to translate.
  std::string rest(keys);
  for (const std::string_view same : {"Ctrl+", "Alt+"})
    for (std::size_t at; (at = rest.find(same)) != std::string::npos;)
      rest.erase(at, same.size());
  // The cast matters for texts with an ellipsis: its bytes may be negative as char, and islower is
  // only defined for unsigned char values and EOF.
  return std::none_of(rest.begin(), rest.end(),
                      [](char c) { return std::islower(static_cast<unsigned char>(c)); }) &&
         rest.find("Shift") == std::string::npos;
}

TEST(ShortcutTable, EveryTextThatChangesHasItsTranslations) {
  for (const ShortcutSection& section : SHORTCUT_SECTIONS) {
    // Titles and descriptions always need translating; a keys text is added only when it contains
    // words.
    std::vector<std::string_view> texts = {section.title};
    for (const ShortcutRow& row : section.rows) {
      texts.push_back(row.description);
      if (!reads_the_same_everywhere(row.keys)) texts.push_back(row.keys);
    }
    for (const std::string_view text : texts) {
      SCOPED_TRACE(std::string(text));
      EXPECT_TRUE(has_row(SPANISH_TEXTS, text));
      EXPECT_TRUE(has_row(CATALAN_TEXTS, text));
    }
  }
  // Checks the helper itself, since one that always answered true would leave the keys texts out
  // and let the loop pass.
  EXPECT_FALSE(reads_the_same_everywhere("Enter"));
  EXPECT_TRUE(reads_the_same_everywhere("Ctrl+T / Ctrl+F"));
}

// One direction of the agreement: whatever the help promises must mean some command. Which command
// it means is left to the table test above, so this one only asks for anything but None.
TEST(ShortcutTable, EveryListedKeyIsHandled) {
  std::size_t listed = 0;
  for (const ShortcutSection& section : SHORTCUT_SECTIONS) {
    for (const ShortcutRow& row : section.rows) {
      for (const Chord& chord : chords_of(row.keys)) {
        SCOPED_TRACE(std::string(row.keys) + ": " + chord.text);
        ++listed;
        // The held Z is not a command. The magnifier looks at the keys held in the frame, so the
        // check goes through magnifier_held instead of key_command.
        if (chord.held && chord.key == L('z')) {
          FrameInput input;
          input.held_keys = {chord.key};
          EXPECT_TRUE(magnifier_held(input));
        } else if (chord.key == L('c') && chord.mods.ctrl) {
          // Copying comes from the frame's Copy event, not from the key table.
          EXPECT_EQ(key_command(event_of(chord), {}), None);
        } else {
          // The default state is used, so a listed key has to work with no crop and no text
          // editing going on.
          EXPECT_NE(key_command(event_of(chord), {}), None);
        }
      }
    }
  }
  // Without this, a parser that found nothing would leave the loops empty and the test would pass
  // without checking anything.
  EXPECT_GT(listed, 60u);  // the parser found the table's keys
}

// The other direction: a new key in the dispatch fails here until it is put in the help or in
// unlisted_keys(). Tried are 51 keys with all 8 modifier combinations, 408 events in all.
TEST(ShortcutTable, EveryHandledKeyIsListed) {
  std::vector<Chord> known = unlisted_keys();
  for (const ShortcutSection& section : SHORTCUT_SECTIONS)
    for (const ShortcutRow& row : section.rows)
      for (Chord& chord : chords_of(row.keys))
        known.push_back(std::move(chord));

  // Holds some keys that mean nothing today, such as Tab and Space, so that giving them a command
  // is noticed too. A kind of key missing from this list is not checked.
  std::vector<std::int32_t> all_keys = {
      keys::Left,        keys::Right,        keys::Up,     keys::Down,  keys::Escape,
      keys::Backspace,   keys::Return,       keys::Delete, keys::Home,  keys::F1,
      keys::LeftBracket, keys::RightBracket, keys::Tab,    keys::Space, keys::scancode_key(59)};
  for (int d = 0; d <= 9; ++d)
    all_keys.push_back(keys::digit(d));
  for (char c = 'a'; c <= 'z'; ++c)
    all_keys.push_back(L(c));

  for (const std::int32_t key : all_keys) {
    for (int bits = 0; bits < 8; ++bits) {
      // One bit per modifier: 0 is the bare key, 5 is Ctrl with Alt, 7 is all three.
      const KeyMods mods{.ctrl = (bits & 1) != 0, .shift = (bits & 2) != 0, .alt = (bits & 4) != 0};
      KeyEvent event;
      event.key = key;
      event.mods = mods;
      if (key >= '1' && key <= '9') event.scancode = digit_scancode(key - '0');
      // Combinations without a command need no help entry.
      if (key_command(event, {}) == None) continue;
      // A listing with fewer modifiers is enough, as the help does not spell out the extra ones
      // that make no difference.
      const bool listed = std::any_of(known.begin(), known.end(), [&](const Chord& chord) {
        return chord.key == key && mods_within(chord.mods, mods);
      });
      EXPECT_TRUE(listed) << "key " << key << " ctrl " << mods.ctrl << " shift " << mods.shift << " alt "
                          << mods.alt;
    }
  }
}

// ---------------------------------------------------------------------------------------
// What the keys do

Item make(std::uint64_t id, Kind kind, Vec2 pos = {0, 0}, Vec2 size = {100, 80}) {
  // Starts from new_item and sets only what the tests look at. The default size of 100 by 80 keeps
  // pictures placed 200 apart from overlapping.
  Item item = new_item(id);
  item.kind = std::move(kind);
  item.pos = pos;
  item.size = size;
  return item;
}

Item picture(std::uint64_t id, Vec2 pos = {0, 0}) {
  return make(id, Kind::Image{}, pos);
}

// Each test gets its own app, and key() sends one event at a time with an empty frame, as if
// nothing else happened in it.
struct Keys : ::testing::Test {
  testing::TestApp t;
  // Refers into `t`, so it has to be declared after it: members are initialized in the order they
  // are declared.
  App& app = *t.app;
  // Starts at the origin, so window and canvas coordinates are the same here.
  const Rect canvas{{0, 0}, {1200, 800}};
  // The place a command acts on, such as the spot where a new note lands or the point a zoom holds
  // still.
  const Vec2 point{300, 200};

  // Closes the help first, so that the tests of the help keys toggle from a known state.
  void SetUp() override { app.canvas_state.help_open = false; }
  // The language outlives the app, so a test that switches to Spanish would otherwise change the
  // hints expected by those that run after it.
  void TearDown() override { set_language(ENGLISH); }

  void key(const KeyEvent& event) { app.handle_key(event, FrameInput{}, canvas, point); }
  void add(Item item) {
    // Keeps next_id above every id in use. Otherwise an item made by a command, such as a
    // duplicate, could get the id of one added here.
    app.board.next_id = std::max(app.board.next_id, item.id + 1);
    app.board.items.push_back(std::move(item));
  }
  // Gives an empty text when there is no hint. Tests that need to know that none was shown look at
  // canvas_state.hint itself.
  std::string hint() const { return app.canvas_state.hint ? app.canvas_state.hint->text : std::string(); }
  // By place in the list, not by id: item(0) is the first one added, which usually has id 1.
  Item& item(std::size_t i) { return app.board.items[i]; }
};

TEST_F(Keys, SavedViewsComeBack) {
  const View saved{{40, -20}, 2.0f};
  app.board.view = saved;
  key(press('3', "cs", digit_scancode(3)));
  EXPECT_EQ(app.board.saved_views.at(3).offset, saved.offset);
  EXPECT_EQ(hint(), "View 3 saved: Ctrl+3 comes back here");
  // Saving a view changes the board, so it has to start the wait for the next save.
  EXPECT_EQ(app.dirty_since, t.clock.time);

  app.board.view = View{{500, 500}, 0.5f};  // panned and zoomed away
  key(press('3', "c", digit_scancode(3)));
  // With animations on, recalling only sets a glide from the present view to the saved one. ASSERT
  // is needed because the lines after it read the glide.
  ASSERT_TRUE(app.canvas_state.motion.glide);  // animations are on
  EXPECT_EQ(app.canvas_state.motion.glide->to.offset, saved.offset);
  EXPECT_EQ(app.canvas_state.motion.glide->to.zoom, saved.zoom);
  EXPECT_EQ(app.canvas_state.motion.glide->from.zoom, 0.5f);
  EXPECT_EQ(hint(), "View 3");

  app.animations = false;
  app.board.view = View{};
  key(press('3', "c", digit_scancode(3)));
  // Without animations the view jumps at once and no glide may be left behind that would move it
  // again.
  EXPECT_EQ(app.board.view.offset, saved.offset);
  EXPECT_FALSE(app.canvas_state.motion.glide);

  key(press('4', "c", digit_scancode(4)));
  EXPECT_EQ(hint(), "No view 4 yet: Ctrl+Shift+4 saves one");
  // A missing view only gives the hint; the camera stays where it is.
  EXPECT_EQ(app.board.view.offset, saved.offset);

  // Whatever a board file held, the camera only ever takes a usable view.
  app.board.saved_views[5] = View{{NAN, 3}, INFINITY};
  key(press('5', "c", digit_scancode(5)));
  // Each bad number is replaced on its own: the NaN x becomes 0, the good y of 3 is kept and the
  // infinite zoom becomes 1.
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 3}));
  EXPECT_EQ(app.board.view.zoom, 1.0f);

  set_language(SPANISH);
  key(press('6', "c", digit_scancode(6)));
  EXPECT_EQ(hint(), "Aún no hay vista 6: Ctrl+Mayús+6 guarda una");
}

// An arrow held down should be undone in one go. What counts is the gap since the last nudge, not
// the length of the run.
TEST_F(Keys, NudgesCoalesceIntoOneUndoStepWithinTheRun) {
  add(picture(1, {10, 10}));
  app.editing.selection = {1};
  key(press(keys::Right));
  EXPECT_EQ(item(0).pos, (Vec2{11, 10}));
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_EQ(app.editing.last_nudge, t.clock.time);

  // Held down, the key repeats: gaps under 0.9 s stay in the same step.
  for (int i = 0; i < 5; ++i) {
    // Five repeats of half a second make 2.5 s, far more than the 0.9 s limit, yet each gap is
    // short enough. They add 5 times 10 to y, which takes it from 10 to 60.
    t.clock.time += 0.5;
    key(repeated(press(keys::Down, "s")));
  }
  // Just under the limit, so another arrow in another direction still joins the same step. It
  // takes x from 11 back to 10.
  t.clock.time += 0.85;
  key(press(keys::Left));
  EXPECT_EQ(item(0).pos, (Vec2{10, 60}));
  EXPECT_EQ(app.editing.undo.size(), 1u);

  t.clock.time += 1.0;  // a new run
  key(press(keys::Up));
  EXPECT_EQ(app.editing.undo.size(), 2u);
  // An undo step holds the items as they were before the change, so the second one starts where
  // the first run ended.
  EXPECT_EQ(app.editing.undo.back()[0].pos, (Vec2{10, 60}));
  EXPECT_EQ(item(0).pos, (Vec2{10, 59}));

  undo_edit(app);
  undo_edit(app);
  // Two undos cover eight key presses: the first goes from 59 to 60, the second back to the start
  // of the first run.
  EXPECT_EQ(item(0).pos, (Vec2{10, 10}));
}

TEST_F(Keys, NudgeMovesScreenPoints) {
  add(picture(1, {10, 10}));
  Item pinned = picture(2);
  // A pinned item has its place in screen points, so the zoom does not change how far it moves: x
  // goes from 100 to 101 while the picture on the board moves 0.5.
  pinned.pinned = Rect4{100, 50, 40, 30};
  add(pinned);
  Item locked = picture(3, {5, 5});
  locked.locked = true;
  add(locked);
  app.board.view.zoom = 2.0f;
  app.editing.selection = {1, 2, 3};
  key(press(keys::Right));
  EXPECT_EQ(item(0).pos, (Vec2{10.5f, 10}));  // one screen point at zoom 2
  EXPECT_EQ(*item(1).pinned, (Rect4{101, 50, 40, 30}));
  EXPECT_EQ(item(2).pos, (Vec2{5, 5}));
  EXPECT_EQ(app.dirty_since, t.clock.time);

  // Only locked items selected: nothing moves, no undo step, the run is not extended.
  app.editing.selection = {3};
  app.editing.undo.clear();
  const auto last = app.editing.last_nudge;
  // Moves the clock on so that a last_nudge wrongly set by this key would differ from the one kept
  // above.
  t.clock.time += 0.1;
  key(press(keys::Left, "s"));
  EXPECT_EQ(item(2).pos, (Vec2{5, 5}));
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_EQ(app.editing.last_nudge, last);
}

TEST_F(Keys, OpacityStepsInTenths) {
  // Already at the top: the value stays at 1.0, but the hint still answers the key.
  key(press(keys::RightBracket));
  EXPECT_EQ(app.board.window.opacity, 1.0f);
  EXPECT_EQ(hint(), "Opacity 100%");
  EXPECT_EQ(app.dirty_since, t.clock.time);
  std::vector<std::string> hints;
  // Nine presses go from 100% to 10%, so hints[8] is the first to reach the lowest value and the
  // tenth press stays there.
  for (int i = 0; i < 10; ++i) {
    key(press(keys::LeftBracket));
    hints.push_back(hint());
  }
  EXPECT_FLOAT_EQ(app.board.window.opacity, 0.1f);
  EXPECT_EQ(hints.front(), "Opacity 90%");
  EXPECT_EQ(hints[8], "Opacity 10%");
  EXPECT_EQ(hints[9], "Opacity 10%");

  app.board.window.opacity = NAN;  // a hand-edited file
  key(press(keys::LeftBracket));
  // NaN counts as fully opaque, so the step down starts from 1.0. Without that the NaN would
  // survive each step and the keys could not repair it.
  EXPECT_FLOAT_EQ(app.board.window.opacity, 0.9f);
}

TEST_F(Keys, AlwaysOnTopAsksForTheWindowLevelAgain) {
  // Stands for a window level that has already been passed on. Toggling must clear the flag, or
  // the window would keep its old level although the board says otherwise.
  app.level_sent = true;
  key(press(L('t')));
  EXPECT_TRUE(app.board.window.always_on_top);
  EXPECT_FALSE(app.level_sent);
  EXPECT_EQ(hint(), "Always on top: on");
  EXPECT_EQ(app.dirty_since, t.clock.time);
  app.level_sent = true;
  key(press(L('t'), "s"));
  EXPECT_FALSE(app.board.window.always_on_top);
  EXPECT_FALSE(app.level_sent);
  EXPECT_EQ(hint(), "Always on top: off");
}

TEST_F(Keys, OneZoomsTo100AtTheCommandPointButCtrlOneNever) {
  app.animations = false;
  app.board.view = View{{30, 40}, 2.5f};
  // The board position under the command point before the zoom. Zooming must keep it there, or the
  // picture being looked at would slide away.
  const Vec2 under = screen_to_board(app.board.view, canvas.min, point);
  key(press('1', "c", digit_scancode(1)));
  EXPECT_EQ(app.board.view.zoom, 2.5f);  // a saved view, none stored
  EXPECT_EQ(hint(), "No view 1 yet: Ctrl+Shift+1 saves one");

  key(press('1', "", digit_scancode(1)));
  EXPECT_EQ(app.board.view.zoom, 1.0f);
  const Vec2 after = screen_to_board(app.board.view, canvas.min, point);
  // Going to board coordinates and back in floats loses a little, so the test allows a small
  // difference.
  EXPECT_NEAR(after.x, under.x, 1e-4);
  EXPECT_NEAR(after.y, under.y, 1e-4);
  EXPECT_EQ(app.dirty_since, t.clock.time);

  app.animations = true;
  app.board.view = View{{30, 40}, 2.5f};
  key(press('1', "", digit_scancode(1)));
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.canvas_state.motion.glide->to.zoom, 1.0f);
  // The key only starts the glide; the view itself does not change until frames go by.
  EXPECT_EQ(app.board.view.zoom, 2.5f);
}

// One press takes back one thing. The selection goes last, so leaving a tool does not cost the
// user what was selected.
TEST_F(Keys, EscapeEndsTheToolThenClearsTheSelection) {
  add(picture(1));
  app.editing.selection = {1};
  app.study.tool = ToolMeasure{};
  key(press(keys::Escape));
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_EQ(app.editing.selection, IdSet{1});
  app.editing.radial_center = Vec2{5, 5};
  key(press(keys::Escape));
  EXPECT_FALSE(app.editing.radial_center);
  EXPECT_EQ(app.editing.selection, IdSet{1});
  key(press(keys::Escape));
  EXPECT_TRUE(app.editing.selection.empty());
  // Clearing a selection or ending a tool does not change the board, so there is nothing to undo.
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.canvas_state.hint);
}

TEST_F(Keys, EscapeTakesTheFirstStepThatApplies) {
  struct Case {
    const char* name;
    std::function<void(App&)> set;
    EscapeStep expected;
  };
  // Each row turns on two neighbouring steps and expects the stronger one, which fixes the whole
  // order: tool, crop, radial menu, drawing, selection. A new step needs a row with each of its
  // neighbours.
  const std::vector<Case> cases = {
      {"nothing", [](App&) {}, EscapeStep::ClearSelection},
      {"drawing", [](App& a) { a.canvas_state.draw_mode = true; }, EscapeStep::EndDrawing},
      {"radial menu over drawing",
       [](App& a) {
         a.canvas_state.draw_mode = true;
         a.editing.radial_center = Vec2{};
       },
       EscapeStep::CloseRadial},
      {"crop over the radial menu",
       [](App& a) {
         a.editing.radial_center = Vec2{};
         a.study.crop_mode = 1;
       },
       EscapeStep::EndCrop},
      {"perspective over crop",
       [](App& a) {
         a.study.crop_mode = 1;
         a.study.tool = ToolPerspective{1, std::nullopt};
       },
       EscapeStep::EndTool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app for each row, since a mode left on by an earlier one would win over what this row
    // sets.
    testing::TestApp fresh;
    c.set(*fresh.app);
    // escape_step only names the step to take, so the order can be checked without running it.
    EXPECT_EQ(escape_step(*fresh.app), c.expected);
  }
}

TEST_F(Keys, BackspaceWithTheMeasureToolTakesBackMeasurementsThenTheUnit) {
  add(picture(1));
  // The picture stays selected throughout, so a key that fell through to deleting items would be
  // noticed.
  app.editing.selection = {1};
  ToolMeasure measure;
  measure.unit = MeasureSegment{Vec2{0, 0}, Vec2{10, 0}};
  measure.points = {MeasureSegment{Vec2{0, 0}, Vec2{20, 0}}, MeasureSegment{Vec2{0, 0}, Vec2{30, 0}}};
  app.study.tool = measure;
  key(press(keys::Backspace));
  ASSERT_EQ(std::get<ToolMeasure>(app.study.tool).points.size(), 1u);
  // The newest measurement goes first: the one ending at 30 is gone and the one ending at 20 is
  // left.
  EXPECT_EQ(std::get<ToolMeasure>(app.study.tool).points[0][1], (Vec2{20, 0}));
  key(press(keys::Delete));
  // The unit outlives the last measurement, because new ones still need it.
  EXPECT_TRUE(std::get<ToolMeasure>(app.study.tool).unit);
  key(press(keys::Backspace));
  EXPECT_FALSE(std::get<ToolMeasure>(app.study.tool).unit);
  key(press(keys::Backspace));
  // With nothing left to take back the key does nothing. It neither ends the tool nor goes on to
  // the selected picture.
  EXPECT_TRUE(std::holds_alternative<ToolMeasure>(app.study.tool));
  EXPECT_EQ(app.board.items.size(), 1u);  // never deletes items while a tool is on
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.dirty_since);
}

TEST_F(Keys, DeleteWithThePerspectiveToolTakesBackTheLastVanishingPoint) {
  Item with_points = picture(1);
  with_points.vanishing = {{0.1f, 0.2f}, {0.8f, 0.3f}};
  add(with_points);
  add(picture(2));
  app.study.tool = ToolPerspective{1, std::nullopt};
  key(press(keys::Delete));
  EXPECT_EQ(item(0).vanishing, (std::vector<Vec2>{{0.1f, 0.2f}}));
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_EQ(app.dirty_since, t.clock.time);
  key(press(keys::Delete));
  key(press(keys::Delete));  // none left: nothing more, no step
  EXPECT_TRUE(item(0).vanishing.empty());
  // Three presses but only two points, so only two undo steps: an empty press must not add one.
  EXPECT_EQ(app.editing.undo.size(), 2u);

  // The tool holds an id, not the picture itself, so it can outlive the picture. The key must then
  // do nothing, and not fall back to deleting.
  app.study.tool = ToolPerspective{99, std::nullopt};  // its picture has gone
  key(press(keys::Delete));
  EXPECT_EQ(app.editing.undo.size(), 2u);
  EXPECT_EQ(app.board.items.size(), 2u);

  app.study.tool = ToolNone{};
  app.editing.selection = {2};
  key(press(keys::Delete));
  // With the tool off the same key acts on the selection again and removes picture 2.
  EXPECT_EQ(app.board.items.size(), 1u);
}

TEST_F(Keys, ToolKeysSwitchBetweenTools) {
  add(picture(1));
  add(picture(2, {200, 0}));
  app.editing.selection = {1};
  // Turns on crop, color picker, drawing and the radial menu together, so that one press of K has
  // to end them all.
  app.study.crop_mode = 1;
  app.study.color_picker = true;
  app.canvas_state.draw_mode = true;
  app.editing.radial_center = Vec2{};
  key(press(L('k')));
  EXPECT_TRUE(std::holds_alternative<ToolMeasure>(app.study.tool));
  // Crop mode ends without its own hint.
  EXPECT_FALSE(app.study.crop_mode);
  // The one hint shown must be the tool's own, as a message from a mode that ended would cover it.
  EXPECT_EQ(hint(), "Measure: drag across something to use it as the unit (a head, say)");
  EXPECT_FALSE(app.study.color_picker);
  EXPECT_FALSE(app.canvas_state.draw_mode);
  EXPECT_FALSE(app.editing.radial_center);

  key(press(L('j')));
  ASSERT_TRUE(std::holds_alternative<ToolPerspective>(app.study.tool));
  EXPECT_EQ(std::get<ToolPerspective>(app.study.tool).item, 1u);
  EXPECT_EQ(hint(), "Perspective: click where lines meet to add a vanishing point");
  // K while the other tool is on switches tools; only K with the measure tool already on turns it
  // off.
  key(press(L('k')));
  EXPECT_TRUE(std::holds_alternative<ToolMeasure>(app.study.tool));
  // Emptied first, so that the check after the next key shows that turning a tool off gives no
  // hint of its own.
  app.canvas_state.hint.reset();
  key(press(L('k')));
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_FALSE(app.canvas_state.hint);

  // Perspective lines belong to one picture, so with two selected J starts nothing and says what
  // to do.
  app.editing.selection = {1, 2};
  key(press(L('j')));
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_EQ(hint(), "Select one picture, then press J for perspective lines");
  app.editing.selection = {2};
  key(press(L('j')));
  key(press(L('j')));
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_FALSE(app.dirty_since);  // the tools are not saved
}

// Ctrl+S said "Saved" whatever happened; now only a written board.json says so.
TEST_F(Keys, CtrlSSaysSavedOnlyWhenTheBoardWasWritten) {
  add(picture(1));
  // Marked by hand, because add() changes the items without telling the app that there is
  // something to save.
  app.dirty_since = t.clock.time;
  key(press(L('s'), "c"));
  EXPECT_EQ(hint(), "Saved");
  EXPECT_FALSE(app.dirty_since);
  EXPECT_TRUE(std::filesystem::exists(app.store.path / "board.json"));

  app.board.view.zoom = NAN;  // cannot be written
  key(press(L('s'), "c"));
  // Tests the beginning only, since the reason after it comes from the failed write and may be
  // worded differently.
  EXPECT_EQ(hint().rfind("Save failed: ", 0), 0u);

  app.board.view.zoom = 1.0f;
  // Stands for a board whose file could not be read properly. Ctrl+S must then give the guard's
  // hint and must not claim that it saved.
  app.store.load_error = "unknown field";
  key(press(L('s'), "c"));
  EXPECT_EQ(hint(), GUARDED_BOARD_HINT);
}

TEST_F(Keys, CtrlEOpensTheExportWindowOnABoardWithItemsAndCtrlTOpensTheTags) {
  key(press(L('e'), "c"));  // an empty board has nothing to export
  EXPECT_FALSE(app.export_state.export_open);
  EXPECT_FALSE(app.canvas_state.hint);
  key(press(L('t'), "c"));
  EXPECT_EQ(hint(), "Select something to tag");

  add(picture(1));
  app.editing.selection = {1};
  key(press(L('e'), "c"));
  EXPECT_TRUE(app.export_state.export_open);
  app.export_state.export_open = false;
  // Text left from the last time the window was open must not end up on the items selected now.
  app.editing.tags_input = "left over";
  key(press(L('t'), "c"));
  EXPECT_TRUE(app.editing.tags_open);
  EXPECT_TRUE(app.editing.tags_focus);
  EXPECT_EQ(app.editing.tags_input, "");
}

TEST_F(Keys, CtrlFOpensTheSearchAndKeepsItsQuery) {
  add(make(1, Kind::Note{"x", 0}));
  // A note is being edited when the search opens. The edit has to end, or two text fields would
  // want the keyboard.
  app.editing.text_edit = 1;
  key(press(L('f'), "c"));
  // The search is open when it holds a text, even an empty one, so this checks for an empty query
  // and not for none.
  EXPECT_EQ(app.editing.search, std::string());
  EXPECT_TRUE(app.editing.search_focus);
  EXPECT_FALSE(app.editing.text_edit);
  app.editing.search = "cat";
  // As if the user had clicked elsewhere. The second Ctrl+F only gives the focus back and leaves
  // the query alone.
  app.editing.search_focus = false;
  key(press(L('f'), "c"));
  EXPECT_EQ(app.editing.search, "cat");
  EXPECT_TRUE(app.editing.search_focus);
}

TEST_F(Keys, FlagsWithTheirHints) {
  key(press(L('i')));
  EXPECT_TRUE(app.study.color_picker);
  EXPECT_EQ(hint(), "Color picker on: hover an image, click to copy its color");
  key(press(L('i'), "s"));
  EXPECT_FALSE(app.study.color_picker);
  EXPECT_EQ(hint(), "Color picker off");
  key(press(L('d'), "s"));
  EXPECT_FALSE(app.canvas_state.show_drawings);
  EXPECT_EQ(hint(), "Drawings hidden");
  key(press(L('d'), "s"));
  EXPECT_TRUE(app.canvas_state.show_drawings);
  EXPECT_EQ(hint(), "Drawings shown");
  key(press(L('h')));
  EXPECT_TRUE(app.canvas_state.help_open);
  key(press(keys::F1, "c"));
  EXPECT_FALSE(app.canvas_state.help_open);
  key(press(L('h'), "a"));  // spaces evenly instead
  EXPECT_FALSE(app.canvas_state.help_open);
  // None of these flags is part of the board, so toggling them must not cause a save.
  EXPECT_FALSE(app.dirty_since);
}

// The built commands each reach their effect through their key.
TEST_F(Keys, CommandsRunFromTheirKeys) {
  struct Case {
    const char* name;
    KeyEvent key;
    std::function<bool(const App&)> done;
  };
  // Looks up by id because commands may add or reorder items. The id has to exist: the result is
  // dereferenced unchecked.
  const auto find = [](const App& a, std::uint64_t id) -> const Item& {
    return *std::find_if(a.board.items.begin(), a.board.items.end(),
                         [&](const Item& i) { return i.id == id; });
  };
  const std::vector<Case> cases = {
      {"Ctrl+A selects all", press(L('a'), "c"),
       [](const App& a) { return a.editing.selection.size() == 3; }},
      {"Ctrl+D duplicates", press(L('d'), "c"), [](const App& a) { return a.board.items.size() == 5; }},
      {"E adds a slot", press(L('e')),
       [](const App& a) { return a.board.items.back().kind.is<Kind::Placeholder>(); }},
      {"N adds a note at the point", press(L('n')),
       [](const App& a) {
         return a.board.items.back().kind.is<Kind::Note>() && a.board.items.back().pos == Vec2{300, 200};
       }},
      {"Shift+N colours notes", press(L('n'), "s"),
       [&](const App& a) { return find(a, 3).kind.get<Kind::Note>()->color == 1; }},
      {"Ctrl+G frames", press(L('g'), "c"),
       [](const App& a) { return a.board.items.back().kind.is<Kind::Frame>(); }},
      {"Ctrl+Shift+G groups", press(L('g'), "cs"),
       [&](const App& a) { return find(a, 1).group.has_value(); }},
      {"G arranges", press(L('g')),
       [&](const App& a) {
         return find(a, 3).pos != Vec2{400, 300};
       }},
      {"L locks", press(L('l')), [&](const App& a) { return find(a, 1).locked; }},
      {"Shift+L pins", press(L('l'), "s"), [&](const App& a) { return find(a, 1).pinned.has_value(); }},
      {"M mirrors", press(L('m')), [&](const App& a) { return find(a, 1).flip_x; }},
      {"B grays", press(L('b')), [&](const App& a) { return find(a, 1).grayscale; }},
      {"R turns", press(L('r')), [&](const App& a) { return find(a, 1).rotation == 1; }},
      {"Shift+R turns back", press(L('r'), "s"), [&](const App& a) { return find(a, 1).rotation == 3; }},
      {"Delete deletes", press(keys::Delete), [](const App& a) { return a.board.items.size() == 1; }},
      {"Ctrl+O opens the boards", press(L('o'), "c"), [](const App& a) { return a.windows.boards_open; }},
      {"F fits", press(L('f')), [](const App& a) { return a.canvas_state.motion.glide.has_value(); }},
      {"Home fits", press(keys::Home), [](const App& a) { return a.canvas_state.motion.glide.has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp fresh;
    App& a = *fresh.app;
    // A picture and a note are selected and a second picture is not, so commands for either kind
    // have something to act on. Ctrl+D then goes from 3 items to 5 and Delete from 3 to 1. The
    // note starts away from the pictures, so that arranging has to move it.
    a.board.items = {picture(1), picture(2, {200, 0}), make(3, Kind::Note{"n", 0}, {400, 300})};
    // The items are set directly and not through add(), so the next free id has to be set by hand.
    a.board.next_id = 4;
    a.editing.selection = {1, 3};
    a.handle_key(c.key, FrameInput{}, canvas, point);
    EXPECT_TRUE(c.done(a));
  }
}

TEST_F(Keys, UndoAndRedoKeys) {
  add(picture(1));
  app.editing.selection = {1};
  key(press(L('r')));
  key(press(L('z'), "c"));
  EXPECT_EQ(item(0).rotation, 0);
  key(press(L('z'), "cs"));
  EXPECT_EQ(item(0).rotation, 1);
  // Undoes once more so that Ctrl+Y has something to redo; both redo keys must lead to the same
  // rotation.
  key(press(L('z'), "c"));
  key(press(L('y'), "c"));
  EXPECT_EQ(item(0).rotation, 1);
}

// B pushed an undo step even with no picture selected; no command the keys run now takes a
// step that changes nothing.
TEST_F(Keys, KeysWithNothingToChangeTakeNoUndoStep) {
  struct Case {
    const char* name;
    KeyEvent key;
    // Ids from the board built below: 1 is a plain picture, 2 a locked one, 3 a note and 4 a
    // pinned picture.
    IdSet selection;
  };
  const std::vector<Case> cases = {
      {"B on a note", press(L('b')), {3}},
      {"B on nothing", press(L('b')), {}},
      {"M on a note", press(L('m')), {3}},
      {"R on a locked picture", press(L('r')), {2}},
      {"Shift+R on a pinned picture", press(L('r'), "s"), {4}},
      {"L on nothing", press(L('l')), {}},
      {"Shift+L on nothing", press(L('l'), "s"), {}},
      {"Shift+N on pictures", press(L('n'), "s"), {1}},
      {"Ctrl+D on nothing", press(L('d'), "c"), {}},
      {"Ctrl+Shift+G on one item", press(L('g'), "cs"), {1}},
      {"Delete on a locked picture", press(keys::Delete), {2}},
      {"an arrow on a locked picture", press(keys::Left), {2}},
      {"Ctrl+Z with nothing to undo", press(L('z'), "c"), {1}},
      {"Ctrl+Y with nothing to redo", press(L('y'), "c"), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp fresh;
    App& a = *fresh.app;
    Item locked = picture(2, {200, 0});
    locked.locked = true;
    Item pinned = picture(4, {400, 0});
    pinned.pinned = Rect4{0, 0, 10, 10};
    a.board.items = {picture(1), locked, make(3, Kind::Note{"n", 0}, {0, 300}), pinned};
    a.board.next_id = 5;
    a.editing.selection = c.selection;
    // A copy from before the key. An unchanged undo list alone would not show a change made
    // without an undo step, so both are compared.
    const auto before = a.board.items;
    a.handle_key(c.key, FrameInput{}, canvas, point);
    EXPECT_TRUE(a.editing.undo.empty());
    EXPECT_TRUE(same_items(before, a.board.items));
  }
}

// Q opens the ring, Alt+S starts a snip and Ctrl+V asks for a paste: the board stays as it was.
TEST_F(Keys, KeysThatOnlyStartSomethingLeaveTheBoardAlone) {
  const std::vector<KeyEvent> waiting = {
      press(L('q')),
      press(L('s'), "a"),
      press(L('v'), "c"),
  };
  add(picture(1));
  add(picture(2, {200, 0}));
  app.editing.selection = {1, 2};
  const auto before = app.board.items;
  // All events run on the same app, so what one of them started is still there for the next, and
  // the board must stay the same even then.
  for (const KeyEvent& event : waiting) {
    key(event);
    SCOPED_TRACE(event.key);
    EXPECT_TRUE(same_items(before, app.board.items));
    EXPECT_EQ(app.editing.selection.size(), 2u);
    EXPECT_TRUE(app.editing.undo.empty());
    EXPECT_FALSE(app.canvas_state.hint) << hint();
    EXPECT_FALSE(app.dirty_since);
    EXPECT_FALSE(app.study.focus);
    EXPECT_FALSE(app.editing.adjust_window);
  }
}

// The event loop runs one command per key event, in the order they came.
TEST_F(Keys, KeysOfOneFrameRunInArrivalOrder) {
  add(picture(1));
  app.editing.selection = {1};
  FrameInput input;
  // The order shows in the result: Ctrl+D gives two items, its release does nothing, Escape clears
  // the selection and Ctrl+Z takes the copy away again. If Ctrl+Z ran first there would be nothing
  // to undo, and two items would be left.
  input.keys = {press(L('d'), "c"), release(press(L('d'), "c")), press(keys::Escape), press(L('z'), "c")};
  app.handle_input(input, canvas, {});
  EXPECT_EQ(app.board.items.size(), 1u);  // duplicated, then taken back
  EXPECT_TRUE(app.editing.selection.empty());
  EXPECT_EQ(app.editing.redo.size(), 1u);

  // A key that opens a text field ends the board's keys: the ones after it are the field's.
  app.editing.redo.clear();
  // N adds a note and opens its text field. Were Escape or Ctrl+Z still run on the board, the edit
  // would end or the note would be taken back into the redo list.
  input.keys = {press(L('n')), press(keys::Escape), press(L('z'), "c")};
  app.handle_input(input, canvas, {});
  EXPECT_EQ(app.board.items.size(), 2u);
  EXPECT_TRUE(app.editing.text_edit);
  EXPECT_TRUE(app.editing.redo.empty());
  app.commit_text_edit();  // the empty note goes

  // While a text field holds the keyboard, no key reaches the board.
  input.keys = {press(L('n'))};
  // The same key as before, but with text_focus set it belongs to the field, so no second item
  // appears.
  app.handle_input(input, canvas, {.text_focus = true, .pointer_over_panel = false});
  EXPECT_EQ(app.board.items.size(), 1u);
}

}  // namespace
}  // namespace qv
