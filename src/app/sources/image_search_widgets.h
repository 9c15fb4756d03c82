#pragma once

// The web-search widgets of the find-more window: the colour filter and the engine buttons.

#include <string>
#include <string_view>
#include <vector>

#include "web/image_search.h"

namespace qv {

struct App;

// The colour combo's entries, top to bottom: the picture's word, black & white, any colour,
// then the other colour words in their order.
std::vector<ToneFilter> web_tone_menu(std::string_view picture_word);

// What the combo shows for a tone: the picture's own word is marked as coming from it.
std::string web_tone_label(const ToneFilter& tone, std::string_view picture_word);

// The label "Color" and the combo "web-tone", editing the tone in place.
void web_tone_combo(std::string_view picture_word, ToneFilter& tone);

// One row of the four engine buttons, enabled or not; a click opens that engine's search for
// the subject and the tone in the browser.
void search_engine_buttons(App& app, bool enabled, std::string_view subject, const ToneFilter& tone);

}  // namespace qv
