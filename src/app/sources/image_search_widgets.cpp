/*
 * Draws the web search's colour filter and its row of engine buttons. The caller owns the chosen
 * tone: the combo changes it in place, and the buttons then build the search address from it and
 * the subject and open it through App::open_web_page.
 */
#include "app/sources/image_search_widgets.h"

#include <imgui.h>

#include <utility>

#include "app/shell/app.h"
#include "i18n/i18n.h"

namespace qv {

// For "red" the menu starts with red, black and white, and any colour, then lists the other names;
// skipping the word there keeps red from appearing twice.
std::vector<ToneFilter> web_tone_menu(std::string_view picture_word) {
  std::vector<ToneFilter> menu{ToneFilter::named(std::string(picture_word)), ToneFilter::black_and_white(),
                               ToneFilter::any()};
  for (const std::string_view word : COLOR_NAMES)
    if (word != picture_word) menu.push_back(ToneFilter::named(std::string(word)));
  return menu;
}

std::string web_tone_label(const ToneFilter& tone, std::string_view picture_word) {
  switch (tone.type) {
    case ToneFilter::Type::Any:
      return std::string(tr("Any color"));
    case ToneFilter::Type::BlackAndWhite:
      return std::string(tr("Black & white"));
    case ToneFilter::Type::Named:
      break;
  }
  return tone.color == picture_word ? trf("{} (from this image)", tone.color) : tone.color;
}

void web_tone_combo(std::string_view picture_word, ToneFilter& tone) {
  const std::string color = std::string(tr("Color"));
  ImGui::TextUnformatted(color.c_str());
  ImGui::SameLine();
  if (ImGui::BeginCombo("##web-tone", web_tone_label(tone, picture_word).c_str())) {
    int index = 0;
    for (ToneFilter& entry : web_tone_menu(picture_word)) {
      ImGui::PushID(index++);
      const bool chosen = entry == tone;
      // An entry can be moved from because the menu is a temporary rebuilt on each pass, and its
      // label and chosen flag are already worked out.
      if (ImGui::Selectable(web_tone_label(entry, picture_word).c_str(), chosen)) tone = std::move(entry);
      if (chosen) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

void search_engine_buttons(App& app, bool enabled, std::string_view subject, const ToneFilter& tone) {
  ImGui::BeginDisabled(!enabled);
  bool first = true;
  for (const SearchEngine engine : SEARCH_ENGINES) {
    if (!first) ImGui::SameLine();
    first = false;
    if (ImGui::Button(std::string(search_engine_name(engine)).c_str()))
      app.open_web_page(image_search_url(engine, subject, tone));
  }
  ImGui::EndDisabled();
}

}  // namespace qv
