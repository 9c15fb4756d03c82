// Stand-in until the find-more window is built.

#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "i18n/i18n.h"

namespace qv {

void start_find_similar(App& app, SimilarMode) {
  app.show_hint(std::string(tr("This isn't in this version yet")));
}

}  // namespace qv
