/*
 * Checks the Spanish and Catalan text tables, the lookup by exact English key, the filling of {}
 * places, and the choice of a language from a code, a locale name or the environment. The current
 * language is shared by the whole process, threads included; tests set it as they need and the
 * fixture puts English back afterwards. tr finds a text for the current language through a map
 * built on first use, and trf fills values into what tr finds. The threaded test has to stay
 * first, since an earlier lookup in Spanish or Catalan would build a map before the threads can
 * compete for it.
 */
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/env.h"

namespace qv {
namespace {

// Every test leaves the process in English, as it starts.
class I18n : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT has cut a test short. Tests such as
  // TrGivesTheArgumentOrATableText begin by expecting English and would fail if a language were
  // left over.
  void TearDown() override { set_language(ENGLISH); }
};

// Counts matches that don't overlap, going on behind each one found: "{} of {}" has "{}" at 0 and
// 6, which gives 2. The part must not be empty, or the search would stay in place and never end.
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// Runs first so that the maps are still unbuilt when the threads race for them. Each worker
// goes on until it has seen all three languages while the main thread keeps switching.
TEST_F(I18n, ConcurrentFirstUseAndLanguageChanges) {
  constexpr int kThreads = 4;
  std::atomic<int> ready = 0;
  std::atomic<int> finished = 0;
  std::atomic<int> wrong = 0;
  // Set before any thread starts, so that their first lookups need a map that is not built yet.
  set_language(SPANISH);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      // Holds each worker until all four are running, so that their first calls to tr fall close
      // together.
      while (ready.load() < kThreads) {
      }
      std::set<std::string_view> seen;
      // At least 1000 rounds, and more until all three texts have been seen. That can only end
      // while the main thread goes on switching.
      for (int i = 0; i < 1000 || seen.size() < 3; ++i) {
        const std::string_view text = tr("Close");
        if (text == "Close" || text == "Cerrar" || text == "Tancar") {
          seen.insert(text);
        } else {
          wrong.fetch_add(1);
        }
        const std::string filled = trf("{} items", i);
        // trf reads the language on its own, after tr, and a switch may come between the two. So
        // its text is compared with all three forms and not with the language just seen; only a
        // mixed or damaged text counts as wrong.
        const std::string number = std::to_string(i);
        if (filled != number + " items" && filled != number + " elementos" &&
            filled != number + " elements") {
          wrong.fetch_add(1);
        }
      }
      finished.fetch_add(1);
    });
  }
  while (ready.load() < kThreads) {
  }
  // Keeps switching until the last worker is done. Stopping after a fixed number of rounds could
  // leave a worker waiting for a language that no longer comes up.
  for (int i = 0; finished.load() < kThreads; ++i)
    set_language(static_cast<std::uint8_t>(i % 3));
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // One build for each map, although four threads may have asked for it at the same moment.
  EXPECT_EQ(translation_map_builds(SPANISH), 1);
  EXPECT_EQ(translation_map_builds(CATALAN), 1);
}

TEST_F(I18n, TablesHaveTheSameUniqueKeysInRowOrder) {
  std::set<std::string_view> keys;
  for (std::size_t row = 0; row < TEXT_ROWS; ++row) {
    const Translation& es = SPANISH_TEXTS[row];
    const Translation& ca = CATALAN_TEXTS[row];
    // Adds the row and its key to the message of any failure below, since the checks alone don't
    // say where in the table they are.
    SCOPED_TRACE(::testing::Message() << "row " << row << ": " << es.english);
    EXPECT_EQ(es.english, ca.english);
    // A key found twice would leave one of its translations out of reach, as a lookup gives a
    // single text.
    EXPECT_TRUE(keys.insert(es.english).second) << "duplicate key";
    for (const Translation& row_of : {es, ca}) {
      EXPECT_FALSE(row_of.text.empty());
      // Values are filled in by position, so a translation with one {} too few would drop a value
      // and one too many would leave a gap in the text.
      EXPECT_EQ(count_of(row_of.text, "{}"), count_of(row_of.english, "{}"));
      // A translation may drop a line break of its key but never adds one.
      EXPECT_LE(count_of(row_of.text, "\n"), count_of(row_of.english, "\n"));
      // The marker must not survive in a text the user sees; the host's own name belongs there.
      EXPECT_EQ(row_of.text.find("@SITE_HOST@"), std::string_view::npos);
    }
  }
  EXPECT_EQ(keys.size(), TEXT_ROWS);
  EXPECT_EQ(SPANISH_TEXTS.front().english, "Similar\nvalues");
  // A fixed point in the row order: adding or removing a row anywhere before index 455 shifts this
  // one and fails here.
  EXPECT_EQ(SPANISH_TEXTS[455].english, "nudge 1 / 10 points");
  // Texts of the Linux desktop layer follow the shared rows.
  EXPECT_EQ(SPANISH_TEXTS.back().english, "No file dialog program found (install zenity or kdialog)");
}

// Lists the rows whose text equals the key in both languages, in table order. A new row left
// untranslated in both tables turns up as an extra entry; a row that stays the same in only one
// language is not caught.
TEST_F(I18n, ExactlySevenRowsTranslateToThemselves) {
  std::vector<std::string_view> same;
  for (std::size_t row = 0; row < TEXT_ROWS; ++row) {
    if (SPANISH_TEXTS[row].text == SPANISH_TEXTS[row].english &&
        CATALAN_TEXTS[row].text == CATALAN_TEXTS[row].english) {
      same.push_back(SPANISH_TEXTS[row].english);
    }
  }
  EXPECT_EQ(same, (std::vector<std::string_view>{"Color", "zoom", "K", "Alt+L / Alt+R", "{} s", "{} min",
                                                 "Zoom 100%"}));
}

TEST_F(I18n, SiteHostIsPartOfItsTwoKeys) {
  const std::string download =
      std::string(SITE_HOST) + "/quiverlen: every version, for Windows, macOS and Linux";
  const std::string request =
      "One small request to " + std::string(SITE_HOST) + ". Nothing about you or your boards is sent.";
  set_language(CATALAN);
  EXPECT_EQ(tr(download),
            std::string(SITE_HOST) + "/quiverlen: totes les versions, per a Windows, macOS i Linux");
  // An unknown key comes back unchanged, so any difference proves that the key built with the host
  // was found.
  EXPECT_NE(tr(request), request);
}

TEST_F(I18n, KeysMatchByteForByte) {
  struct Case {
    const char* english;
    const char* spanish;
  };
  // Line breaks, curly quotes, the ellipsis character and double spaces are part of the keys. Code
  // that asks for a text must write them the same way, or it silently gets English.
  const Case cases[] = {
      {"Surprise\nme", "Sorpréndeme"},
      {"Similar\nvalues", "Valores\nsimilares"},
      {"Drop to fill “{}”", "Suelta para rellenar «{}»"},
      {"{}  ·  page {} of {}", "{}  ·  página {} de {}"},
      {"Extracting colors…", "Sacando colores…"},
      {"Add a caption, e.g. Velloran, 1885, rim light",
       "Añade un pie de foto, p. ej. Velloran, 1885, luz de contorno"},
      {"← → step   S surprise   scroll zoom   drag pan   V C B M R study   Esc back",
       "← → pasar   S sorpresa   rueda zoom   arrastrar mover   V C B M R estudio   Esc volver"},
  };
  set_language(SPANISH);
  for (const Case& c : cases)
    EXPECT_EQ(tr(c.english), c.spanish) << c.english;
  // One byte off and the text stays English.
  for (const char* near : {"Surprise\nme ", "Drop to fill \"{}\"", "{} · page {} of {}",
                           "Extracting colors...", "close", "Close "}) {
    EXPECT_EQ(tr(near), near);
  }
}

TEST_F(I18n, TrGivesTheArgumentOrATableText) {
  const std::string key = "Close";
  // Compares addresses and not just letters: in English the view points at the caller's own text,
  // so it lasts only as long as that text does.
  EXPECT_EQ(tr(key).data(), key.data());
  set_language(CATALAN);
  EXPECT_EQ(tr(key), "Tancar");
  const auto row = std::find_if(CATALAN_TEXTS.begin(), CATALAN_TEXTS.end(),
                                [&](const Translation& t) { return t.english == key; });
  ASSERT_NE(row, CATALAN_TEXTS.end());
  // A translated view points into the table itself and no longer depends on the key passed in.
  EXPECT_EQ(tr(key).data(), row->text.data());
  const std::string version = "Quiverlen 0.5.0";
  // A text that is not in the table comes back as the argument itself, even while Catalan is set.
  EXPECT_EQ(tr(version).data(), version.data());
  // Numbers beyond the three languages are not refused; they act as English for both tr and trf.
  for (std::uint8_t other : {3, 7, 255}) {
    set_language(other);
    EXPECT_EQ(tr(key), "Close") << int{other};
    EXPECT_EQ(trf("Opened {}", "x"), "Opened x") << int{other};
  }
}

// Views of a temporary std::string would dangle, so those calls must not compile.
template <class T>
concept Translatable = requires(T&& text) {
  // Forwarding keeps the kind of argument: for T = std::string this is a call with a temporary,
  // for std::string& one with a named string. The checks below tell the two apart.
  tr(std::forward<T>(text));
};
// Six characters, the size of the array for "Close" with its closing zero.
static_assert(Translatable<const char (&)[6]>);
static_assert(Translatable<const char*>);
static_assert(Translatable<std::string_view>);
static_assert(Translatable<std::string&>);
static_assert(Translatable<const std::string&>);
static_assert(!Translatable<std::string>);
static_assert(!Translatable<const std::string>);

TEST_F(I18n, SwitchingLanguagesBuildsEachMapOnce) {
  set_language(CATALAN);
  EXPECT_EQ(tr("Restore"), "Restaurar");
  set_language(ENGLISH);
  EXPECT_EQ(tr("Restore"), "Restore");
  set_language(CATALAN);
  EXPECT_EQ(tr("Copied {}"), "Copiat {}");
  // The count is kept for the whole process, so it stays at 1 even though earlier tests have used
  // Catalan as well.
  EXPECT_EQ(translation_map_builds(CATALAN), 1);
  // A number that stands for no language has no map and reports 0 builds.
  EXPECT_EQ(translation_map_builds(3), 0);
}

TEST_F(I18n, FillPlaceholders) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string> values;
    std::string_view expected;
  };
  // Missing values are filled in as nothing, and surplus ones are ignored. A value is not searched
  // again, so the {} inside "a{}b" stays. Doubled braces are no escape: in "{{}}" the inner pair
  // is the place and the outer braces remain, giving "{x}". A pair with a space between is plain
  // text.
  const Case cases[] = {
      {"Opened {}", {}, "Opened "},
      {"{} items", {"3", "4"}, "3 items"},
      {"Opened {}", {"a{}b"}, "Opened a{}b"},
      {"{{}}", {"x"}, "{x}"},
      {"{}{}", {"a"}, "a"},
      {"{} of {}", {"1", "2"}, "1 of 2"},
      {"{}", {""}, ""},
      {"no placeholder", {"x"}, "no placeholder"},
      {"{ } {", {"x"}, "{ } {"},
      {"", {"x"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fill_placeholders(c.pattern, c.values), c.expected) << c.pattern;
}

TEST_F(I18n, TrfTranslatesThenFills) {
  EXPECT_EQ(trf("Opened {}"), "Opened ");
  EXPECT_EQ(trf("{} items", 3, 4), "3 items");
  EXPECT_EQ(trf("Opened {}", "a{}b"), "Opened a{}b");
  // Neither in the table nor with a place to fill, so the text comes back whole and the value is
  // dropped.
  EXPECT_EQ(trf("Quiverlen 0.5.0", 1), "Quiverlen 0.5.0");
  set_language(SPANISH);
  EXPECT_EQ(trf("Opened {}"), "Abierto: ");
  EXPECT_EQ(trf("Duplicated {} items", 5), "5 elementos duplicados");
  // Numbers and a path can be mixed, each turned to text first. They go in from left to right, so
  // a translation has to keep its places in the order of the English ones: here 20, 31 and the
  // file.
  EXPECT_EQ(trf("Added the first {} of {} pages from {}", 20, 31, std::filesystem::path("/tmp/book.pdf")),
            "Añadidas las primeras 20 de 31 páginas de /tmp/book.pdf");
  EXPECT_EQ(trf("Quiverlen 0.5.0"), "Quiverlen 0.5.0");
}

TEST_F(I18n, TextForms) {
  EXPECT_EQ(text_form(0), "0");
  EXPECT_EQ(text_form(-42), "-42");
  // The largest unsigned 64-bit value; taking it through a signed type would print -1.
  EXPECT_EQ(text_form(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  // std::uint8_t is usually a character type, and streaming it would print a letter. It has to
  // come out as a number, while a char, as with 'x' below, stays a letter.
  EXPECT_EQ(text_form(std::uint8_t{200}), "200");
  // The shortest text that still means this float. Widened to double first, it would show as
  // 0.10000000149011612.
  EXPECT_EQ(text_form(0.1f), "0.1");
  EXPECT_EQ(text_form(2.5), "2.5");
  EXPECT_EQ(text_form(1.0), "1");
  // Large whole numbers are written out in full, without an exponent, just as 1.0 above loses its
  // point.
  EXPECT_EQ(text_form(1e20), "100000000000000000000");
  EXPECT_EQ(text_form(true), "true");
  EXPECT_EQ(text_form('x'), "x");
  EXPECT_EQ(text_form("literal"), "literal");
  EXPECT_EQ(text_form(std::string("owned")), "owned");
  EXPECT_EQ(text_form(std::string_view("view")), "view");
  EXPECT_EQ(text_form(std::filesystem::path("boards/default")), "boards/default");
}

// Codes must match exactly. Capitals, a trailing space or a region, as in "es-ES", make a code
// unknown, and the language passed as second argument is used; locale names are read far more
// loosely.
TEST_F(I18n, LanguageCodeRule) {
  struct Case {
    std::string_view code;
    std::uint8_t expected;
  };
  // The system language here is Catalan, so a fallback is visible.
  const Case cases[] = {
      {"en", ENGLISH}, {"es", SPANISH},  {"ca", CATALAN}, {"auto", CATALAN},  {"", CATALAN},
      {"ES", CATALAN}, {"en ", CATALAN}, {"fr", CATALAN}, {"es-ES", CATALAN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_for_code(c.code, CATALAN), c.expected) << c.code;
}

TEST_F(I18n, LocaleNames) {
  struct Case {
    std::string_view name;
    std::uint8_t expected;
  };
  // The cases fit a rule that looks at the first two letters and ignores their case. So "Català"
  // counts as Catalan, "ast_ES" doesn't count as Spanish despite its region, and ".es" and "@ca"
  // fail because the letters don't come first.
  const Case cases[] = {
      {"es-419", SPANISH},     {"ES-es", SPANISH},       {"ca-ES-valencia", CATALAN},
      {"eu-ES", ENGLISH},      {"gl-ES", ENGLISH},       {"en-US", ENGLISH},
      {"", ENGLISH},           {"es_ES.UTF-8", SPANISH}, {"ca_ES.UTF-8@valencia", CATALAN},
      {"ca_ES@euro", CATALAN}, {"de_DE@euro", ENGLISH},  {"es", SPANISH},
      {"C", ENGLISH},          {"POSIX", ENGLISH},       {"C.UTF-8", ENGLISH},
      {"e", ENGLISH},          {".es", ENGLISH},         {"@ca", ENGLISH},
      {"CA", CATALAN},         {"ast_ES", ENGLISH},      {"Català", CATALAN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_of_locale_name(c.name), c.expected) << c.name;
}

TEST_F(I18n, SystemLanguageFromLocaleVariables) {
  struct Case {
    LocaleEnv env;
    std::uint8_t expected;
  };
  // The order of precedence is language, lc_all, lc_messages, lang, and the first one that is set
  // decides: "C" in lc_all gives English even with a Spanish lang. Of a list in language only the
  // first entry that isn't empty counts, so "de:es" gives English and not Spanish, while ":es"
  // gives Spanish. A list of nothing but separators, as in ":", is passed over and lang decides.
  const Case cases[] = {
      {{}, ENGLISH},
      {{.lang = "es_ES.UTF-8"}, SPANISH},
      {{.lc_messages = "ca_ES.UTF-8", .lang = "es_ES.UTF-8"}, CATALAN},
      {{.lc_all = "es_MX.UTF-8", .lc_messages = "ca_ES.UTF-8", .lang = "en_US.UTF-8"}, SPANISH},
      {{.lc_all = "C", .lang = "es_ES.UTF-8"}, ENGLISH},
      {{.lc_all = "C.UTF-8", .lang = "ca_ES.UTF-8"}, ENGLISH},
      {{.language = "ca:es", .lang = "en_US.UTF-8"}, CATALAN},
      {{.language = "de:es", .lang = "es_ES.UTF-8"}, ENGLISH},
      {{.language = ":es", .lang = "en_US.UTF-8"}, SPANISH},
      {{.language = ":", .lang = "ca_ES.UTF-8"}, CATALAN},
      {{.language = "ca_ES@valencia", .lc_all = "es_ES.UTF-8"}, CATALAN},
      {{.language = "POSIX", .lang = "es_ES.UTF-8"}, ENGLISH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system_language_from(c.env), c.expected)
        << c.env.language << " | " << c.env.lc_all << " | " << c.env.lc_messages << " | " << c.env.lang;
  }
}

TEST_F(I18n, SystemLanguageReadsTheEnvironment) {
  // All four are taken over, because a LANGUAGE or LC_ALL already set in the shell would win over
  // the LANG set here.
  testing::ScopedEnv language("LANGUAGE"), lc_all("LC_ALL"), lc_messages("LC_MESSAGES"), lang("LANG");
  language.unset();
  lc_all.unset();
  lc_messages.unset();
  lang.set("es_ES.UTF-8");
  EXPECT_EQ(system_language(), SPANISH);
  apply_language_code("auto");
  EXPECT_EQ(current_language(), SPANISH);
  language.set("ca");
  // "auto" reads the environment again at each call, so the change made just above takes effect. A
  // fixed code such as "en" below wins over the environment.
  apply_language_code("auto");
  EXPECT_EQ(current_language(), CATALAN);
  apply_language_code("en");
  EXPECT_EQ(current_language(), ENGLISH);
}

TEST_F(I18n, LanguageNamesAndChoices) {
  // The three names must read the same in whichever language is current, so that users can find
  // their own; only the automatic entry is translated.
  for (std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
    set_language(language);
    const auto choices = language_choices("es", language_name(CATALAN));
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[1].label, "English");
    EXPECT_EQ(choices[2].label, "Español");
    EXPECT_EQ(choices[3].label, "Català");
    for (std::size_t i = 0; i < choices.size(); ++i) {
      EXPECT_EQ(choices[i].code, LANGUAGE_CODES[i]);
      // Index 2 is Spanish, the code passed in, so it is the single entry marked.
      EXPECT_EQ(choices[i].selected, i == 2);
    }
  }
  set_language(ENGLISH);
  EXPECT_EQ(language_label("auto", "Català"), "Automatic (Català)");
  set_language(SPANISH);
  EXPECT_EQ(language_label("auto", "Català"), "Automático (Català)");
  EXPECT_EQ(language_label("", "English"), "Automático (English)");
  set_language(CATALAN);
  // A code that isn't known gets the automatic label, as an empty one does. language_choices
  // differs here: for "fr" below it marks no entry at all, not even the automatic one.
  EXPECT_EQ(language_label("xx", "Español"), "Automàtic (Español)");
  EXPECT_EQ(language_name(7), "English");
  const auto unknown = language_choices("fr", "English");
  EXPECT_TRUE(
      std::none_of(unknown.begin(), unknown.end(), [](const LanguageChoice& c) { return c.selected; }));
}

TEST_F(I18n, PickingALanguage) {
  std::string language = "auto";
  // The result tells whether the stored code changed. Picking the one already held gives false and
  // leaves it alone, and "auto" is compared like any other code.
  EXPECT_FALSE(pick_language(language, "auto"));
  EXPECT_EQ(language, "auto");
  EXPECT_TRUE(pick_language(language, "ca"));
  EXPECT_EQ(language, "ca");
  EXPECT_FALSE(pick_language(language, "ca"));
  EXPECT_TRUE(pick_language(language, "auto"));
  EXPECT_EQ(language, "auto");
}

}  // namespace
}  // namespace qv
