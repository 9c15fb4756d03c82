/*
 * Gives interface texts in the current language and decides which language that is. tr reads
 * LANGUAGE and looks the English text up in a hash map built on first use; trf passes the result
 * to fill_placeholders. The language comes from a settings code when that names one, otherwise
 * from the locale variables, and apply_language_code stores the outcome in LANGUAGE.
 */
#include "i18n/i18n.h"
#include "base/text.h"

#include <charconv>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

namespace qv {

// constinit rejects a start value that needs code at run time, so static initialisers in other
// files already read ENGLISH here.
constinit std::atomic<std::uint8_t> LANGUAGE{ENGLISH};

namespace {

using TextMap = std::unordered_map<std::string_view, std::string_view>;

std::array<std::atomic<int>, 3> map_builds{};

// Allocated once and never freed: detached workers may still translate while the process
// exits, after function-local statics would have been destroyed.
const TextMap* build_map(const std::array<Translation, TEXT_ROWS>& table, std::uint8_t language) {
  auto* map = new TextMap();
  // Room for all rows up front avoids rehashing while filling. Of two rows with the same English
  // text, emplace keeps the first.
  map->reserve(TEXT_ROWS);
  for (const Translation& row : table)
    map->emplace(row.english, row.text);
  map_builds[language].fetch_add(1, std::memory_order_relaxed);
  return map;
}

// Function-local statics give the one-time guard: the first caller builds the map while
// any other thread that needs it waits, and afterwards every thread reads it unlocked.
const TextMap& spanish_map() {
  static const TextMap* const map = build_map(SPANISH_TEXTS, SPANISH);
  return *map;
}

const TextMap& catalan_map() {
  static const TextMap* const map = build_map(CATALAN_TEXTS, CATALAN);
  return *map;
}

template <class Number>
std::string number_text(Number value) {
  // Large enough for the longest fixed form of a double (the smallest subnormal).
  char buffer[400];
  std::to_chars_result result;
  // Without the fixed format a very large or tiny number could come out with an exponent. to_chars
  // ignores the locale, so the decimal sign is a point everywhere.
  if constexpr (std::is_floating_point_v<Number>) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

// gettext skips empty entries of LANGUAGE, so ":es" still prefers Spanish.
std::string_view first_entry(std::string_view list) {
  // For "::es" two empty entries are cut off before "es" is returned; a list of colons alone runs
  // empty and gives an empty view.
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty() || colon == std::string_view::npos) return entry;
    list.remove_prefix(colon + 1);
  }
  return {};
}

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

namespace detail {
std::string integer_text(long long value) {
  return number_text(value);
}
std::string unsigned_text(unsigned long long value) {
  return number_text(value);
}
// Kept apart from double_text because the shortest digits depend on the type: 0.1f prints as 0.1,
// but widened to double it would print as 0.10000000149011612.
std::string float_text(float value) {
  return number_text(value);
}
std::string double_text(double value) {
  return number_text(value);
}
}  // namespace detail

std::string_view tr(std::string_view english) {
  const TextMap* map = nullptr;
  switch (current_language()) {
    case SPANISH:
      map = &spanish_map();
      break;
    case CATALAN:
      map = &catalan_map();
      break;
    // Leaves before a map is touched, so a process that stays in English builds none.
    default:
      return english;
  }
  const auto found = map->find(english);
  return found == map->end() ? english : found->second;
}

std::string fill_placeholders(std::string_view pattern, std::span<const std::string> values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto next = values.begin();
  for (;;) {
    const std::size_t at = pattern.find("{}");
    if (at == std::string_view::npos) {
      out.append(pattern);
      return out;
    }
    out.append(pattern.substr(0, at));
    if (next != values.end()) out.append(*next++);
    // With the pattern "{} of {}" and the single value "3", the first pass writes "3", the second
    // writes " of " and no value, and the empty rest ends the loop. Values go to out only, so a
    // "{}" inside one stays as text.
    pattern.remove_prefix(at + 2);
  }
}

int translation_map_builds(std::uint8_t language) {
  return language < map_builds.size() ? map_builds[language].load(std::memory_order_relaxed) : 0;
}

std::string_view language_name(std::uint8_t language) {
  switch (language) {
    case SPANISH:
      return "Español";
    case CATALAN:
      return "Català";
    default:
      return "English";
  }
}

std::optional<std::uint8_t> language_of_code(std::string_view code) {
  if (code == "en") return ENGLISH;
  if (code == "es") return SPANISH;
  if (code == "ca") return CATALAN;
  return std::nullopt;
}

std::uint8_t language_for_code(std::string_view code, std::uint8_t system) {
  return language_of_code(code).value_or(system);
}

void apply_language_code(std::string_view code) {
  const std::optional<std::uint8_t> chosen = language_of_code(code);
  // language_for_code would need the system language as an argument, and so a look at the
  // environment even for "es".
  set_language(chosen ? *chosen : system_language());
}

std::uint8_t language_of_locale_name(std::string_view name) {
  // The codeset (".UTF-8") and modifier ("@euro") are not part of the language.
  name = name.substr(0, name.find_first_of(".@"));
  // Tested after the cut, so "C.UTF-8" counts as "C". The length check also guards name[1] below.
  if (name == "C" || name == "POSIX" || name.size() < 2) return ENGLISH;
  // Only two ASCII letters decide, and full Unicode lower-casing turns no other character
  // into one of them, so ASCII lower-casing gives the same answer.
  const char first = ascii_lower(name[0]);
  const char second = ascii_lower(name[1]);
  if (first == 'c' && second == 'a') return CATALAN;
  if (first == 'e' && second == 's') return SPANISH;
  return ENGLISH;
}

std::uint8_t system_language_from(const LocaleEnv& env) {
  const std::string_view preferred = first_entry(env.language);
  if (!preferred.empty()) return language_of_locale_name(preferred);
  // The first one set decides even when its language has no table: LC_ALL "fr_FR" with LANG
  // "es_ES" gives English.
  for (std::string_view locale : {env.lc_all, env.lc_messages, env.lang}) {
    if (!locale.empty()) return language_of_locale_name(locale);
  }
  return ENGLISH;
}

std::uint8_t system_language() {
  return system_language_from({.language = environment("LANGUAGE"),
                               .lc_all = environment("LC_ALL"),
                               .lc_messages = environment("LC_MESSAGES"),
                               .lang = environment("LANG")});
}

std::string language_label(std::string_view code, std::string_view system_name) {
  if (const std::optional<std::uint8_t> language = language_of_code(code)) {
    return std::string(language_name(*language));
  }
  return trf("Automatic ({})", system_name);
}

std::array<LanguageChoice, 4> language_choices(std::string_view language, std::string_view system_name) {
  std::array<LanguageChoice, 4> choices;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::string_view code = LANGUAGE_CODES[i];
    choices[i] = {.code = code, .label = language_label(code, system_name), .selected = language == code};
  }
  return choices;
}

// Changes the caller's string only; LANGUAGE keeps its value until it is set separately.
bool pick_language(std::string& language, std::string_view code) {
  if (language == code) return false;
  language = code;
  return true;
}

}  // namespace qv
