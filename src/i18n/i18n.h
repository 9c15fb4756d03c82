#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

// Values of LANGUAGE.
inline constexpr std::uint8_t ENGLISH = 0;
inline constexpr std::uint8_t SPANISH = 1;
inline constexpr std::uint8_t CATALAN = 2;

// The interface language of the whole process. Written on the UI thread only and read on
// every thread with relaxed loads: a worker racing a change may show either language, and
// nothing else depends on the order. A value other than SPANISH or CATALAN shows English.
extern std::atomic<std::uint8_t> LANGUAGE;

inline std::uint8_t current_language() {
  return LANGUAGE.load(std::memory_order_relaxed);
}
inline void set_language(std::uint8_t language) {
  LANGUAGE.store(language, std::memory_order_relaxed);
}

// One row of a translation table: the English text exactly as the showing code passes it,
// and its translation. Both point into static storage.
struct Translation {
  std::string_view english;
  std::string_view text;
};

// The rows of texts.tsv; the build checks the table against it.
inline constexpr std::size_t TEXT_ROWS = 503;

// Generated from src/i18n/texts.tsv at build time; the same keys in the same row order.
extern const std::array<Translation, TEXT_ROWS> SPANISH_TEXTS;
extern const std::array<Translation, TEXT_ROWS> CATALAN_TEXTS;

// Host of the maker's web site (a build setting); two texts of the tables contain it.
extern const std::string_view SITE_HOST;

// The translation of an interface text in the current language, or the text itself when
// the table has no such key. Never allocates: the result is the argument or a table text.
// Because the result may be the argument, a temporary std::string is refused at compile
// time (the view would dangle at the end of the statement); use trf, or keep the string.
[[nodiscard]] std::string_view tr(std::string_view english);
[[nodiscard]] inline std::string_view tr(const char* english) {
  return tr(std::string_view(english));
}
[[nodiscard]] inline std::string_view tr(const std::string& english) {
  return tr(std::string_view(english));
}
std::string_view tr(std::string&& english) = delete;
std::string_view tr(const std::string&& english) = delete;

// The plain display form of a trf argument: texts as they are, integers in decimal,
// floating-point numbers in the shortest digits that read back the same (never with an
// exponent), paths as shown.
template <class T>
std::string text_form(const T& value);

// Fills each "{}" of the pattern, left to right, with the next value. Placeholders beyond
// the values disappear, values beyond the placeholders are ignored, an inserted value is
// never searched again, and braces have no escape.
std::string fill_placeholders(std::string_view pattern, std::span<const std::string> values);

// Translates the English pattern with tr, then fills its placeholders with the arguments'
// text forms. The same argument list serves all three languages.
template <class... Args>
[[nodiscard]] std::string trf(std::string_view english, const Args&... args) {
  const std::array<std::string, sizeof...(Args)> values{text_form(args)...};
  return fill_placeholders(tr(english), values);
}

// An interface text kept in English until it is shown, so a line that stays on screen follows a
// change of language. The values (a version, the client's own error text) stay as they are.
struct LaterText {
  std::string english;              // the pattern, as tr takes it
  std::vector<std::string> values;  // the text forms of its placeholders' values
  std::string shown() const { return fill_placeholders(tr(english), values); }
  bool operator==(const LaterText&) const = default;
};
template <class... Args>
[[nodiscard]] LaterText later_trf(std::string_view english, const Args&... args) {
  return LaterText{std::string(english), {text_form(args)...}};
}

// How many times the lookup map of a language has been built in this process (0 or 1).
int translation_map_builds(std::uint8_t language);

// Language codes as settings.json stores them, in the order of the Language list.
inline constexpr std::array<std::string_view, 4> LANGUAGE_CODES = {"auto", "en", "es", "ca"};

// "English", "Español" or "Català", never translated; other values name English.
std::string_view language_name(std::uint8_t language);

// The language of exactly "en", "es" or "ca"; nothing for any other code ("auto" included).
std::optional<std::uint8_t> language_of_code(std::string_view code);

// The language a settings code selects: its own for "en", "es" and "ca", else `system`.
std::uint8_t language_for_code(std::string_view code, std::uint8_t system);

// Sets LANGUAGE from a settings code; the system language is detected only when the code
// asks for it, and afresh each time.
void apply_language_code(std::string_view code);

// The locale variables that decide the system language; an unset variable is empty.
struct LocaleEnv {
  std::string_view language{};  // LANGUAGE, a colon-separated list of preferences
  std::string_view lc_all{};
  std::string_view lc_messages{};
  std::string_view lang{};
};

// The language of one locale or language name ("es_ES.UTF-8", "ca-ES-valencia", "C").
std::uint8_t language_of_locale_name(std::string_view name);

// The user's interface language from the locale variables: the first entry of LANGUAGE,
// else the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::uint8_t system_language_from(const LocaleEnv& env);

// system_language_from on the process environment.
std::uint8_t system_language();

// One entry of the boards window's Language list.
struct LanguageChoice {
  std::string_view code;
  std::string label;
  bool selected = false;
};

// The label of a code in the Language list and in its closed box: the language's own name
// for "en", "es" and "ca", else the translated "Automatic ({})" with `system_name`.
std::string language_label(std::string_view code, std::string_view system_name);

// The four entries for the current `language` code, in LANGUAGE_CODES order.
std::array<LanguageChoice, 4> language_choices(std::string_view language, std::string_view system_name);

// A click on the entry `code`: sets `language` to it and returns true when it differs;
// clicking the selected entry changes nothing.
bool pick_language(std::string& language, std::string_view code);

namespace detail {
std::string integer_text(long long value);
std::string unsigned_text(unsigned long long value);
std::string float_text(float value);
std::string double_text(double value);
}  // namespace detail

template <class T>
std::string text_form(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return detail::integer_text(value);
  } else if constexpr (std::is_integral_v<T>) {
    return detail::unsigned_text(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return detail::float_text(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return detail::double_text(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return value.string();
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else {
    static_assert(sizeof(T) == 0, "trf: this argument type has no text form");
  }
}

}  // namespace qv
