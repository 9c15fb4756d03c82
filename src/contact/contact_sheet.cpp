/*
 * Turns a list of items into a paginated PDF held in memory, and can write that PDF to disk.
 * sheet_layout fixes the grid first, and every later step takes its cell, pixel and caption limits
 * from it. Pictures are then fetched and JPEG-encoded on a worker pool, while SheetPages takes
 * them in item order and emits each page's objects as it fills. Object numbers are computed rather
 * than looked up: 1 to 4 belong to the document as a whole and pages start at 5. The page tree and
 * catalog are added last, because the list of pages is complete only then.
 */
#include "contact/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>

#include "base/jobs.h"
#include "base/text.h"
#include "base/utf8.h"
#include "codec/codec.h"
#include "codec/numeric.h"
#include "contact/pdf_writer.h"
#include "contact/sheet_picture.h"
#include "i18n/i18n.h"
#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

PageSize page_size(Paper paper) {
  if (paper == Paper::Letter) return {612.0f, 792.0f};
  return {595.28f, 841.89f};
}

// Works in points, with 36 point margins and 14 point gaps between cells. Four columns on A4 give
// cells of (595.28 - 72 - 42) / 4 = 120.32, a picture box 102.27 high and rows of 141.52.
SheetLayout sheet_layout(std::uint32_t columns, Paper paper) {
  SheetLayout l;
  l.page = page_size(paper);
  l.cols = columns == 0 ? 1 : std::min<std::uint32_t>(columns, 6);
  const auto cols = static_cast<float>(l.cols);
  l.cell_w = (l.page.width - 72.0f - (cols - 1.0f) * 14.0f) / cols;
  l.box_h = 0.85f * l.cell_w;
  // The 25.25 points under the box hold two caption lines: SheetPages::add puts the second
  // baseline 1 + 2 × 10.625 = 22.25 below the box, which leaves 3 points for descenders. Change
  // these together.
  l.row_h = l.box_h + 25.25f + 14.0f;
  // The 30 points are the page heading. One gap of 14 is added back because the last row needs
  // none beneath it: on A4 with four columns, 753.89 / 141.52 gives 5 rows.
  l.rows = std::max<std::uint32_t>(
      1, saturating_cast<std::uint32_t>(std::floor((l.page.height - 72.0f - 30.0f + 14.0f) / l.row_h)));
  l.per_page = l.cols * l.rows;
  // 2.5 pixels a point is 180 pixels an inch at printed size, so a cell 120.32 wide stores at most
  // 301 pixels across.
  l.px_w = round_to<std::uint32_t>(2.5f * l.cell_w);
  l.px_h = round_to<std::uint32_t>(2.5f * l.box_h);
  // 4.42 is 0.52 of the 8.5 point caption size, the same estimated mean character width that
  // begin_page uses for the footer. It is an estimate, not a measurement of the text; 120.32
  // points allow 27 characters.
  l.max_chars = saturating_cast<std::size_t>(std::floor(l.cell_w / 4.42f));
  if (l.max_chars < 5) l.max_chars = 4;
  return l;
}

namespace {

struct Word {
  std::string text;
  std::size_t chars = 0;
};

// Splits at runs of white space, so no word is empty and leading, trailing or repeated spaces
// vanish. Ill-formed bytes stay in their word and count as one character for each step of
// next_code_point.
std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  Word word;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const std::int32_t c = next_code_point(text, i);
    if (c != kIllFormed && is_white_space(c)) {
      if (word.chars > 0) words.push_back(std::exchange(word, Word{}));
      continue;
    }
    word.text.append(text.substr(start, i - start));
    ++word.chars;
  }
  if (word.chars > 0) words.push_back(std::move(word));
  return words;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n)
    next_code_point(text, i);
  return n;
}

}  // namespace

// Fills lines greedily and stops after the second. With max_chars 10, "one two three four five
// six" gives "one two" and "three four"; two words are left over, so the last line is cut to 9
// characters and becomes "three fou…". max_chars must be at least 1, since max_chars - 1 is
// unsigned; sheet_layout gives 4 or more.
std::vector<std::string> caption_lines(std::string_view caption, std::size_t max_chars) {
  const std::vector<Word> words = words_of(caption);
  std::vector<std::string> lines;
  std::size_t kept_words = 0;
  std::string current;
  std::size_t current_chars = 0, current_words = 0;
  bool too_long = false;
  const auto close_line = [&] {
    too_long = too_long || current_chars > max_chars;
    lines.push_back(std::move(current));
    kept_words += current_words;
    // The string was moved from, so its contents are unspecified until it is cleared.
    current.clear();
    current_chars = current_words = 0;
  };
  for (const Word& word : words) {
    const std::size_t candidate = current_words == 0 ? word.chars : current_chars + 1 + word.chars;
    if (candidate <= max_chars) {
      if (current_words > 0) current += ' ';
      current += word.text;
      current_chars = candidate;
      ++current_words;
      continue;
    }
    if (current_words > 0) close_line();
    // close_line has just reset current_words to 0, so leaving here cannot add a third line below.
    // The words not placed are noticed through kept_words.
    if (lines.size() == 2) break;
    current = word.text;
    current_chars = word.chars;
    current_words = 1;
  }
  if (current_words > 0 && lines.size() < 2) close_line();
  if (lines.empty() || (kept_words == words.size() && !too_long)) return lines;
  std::string& last = lines.back();
  if (count_chars(last) > max_chars - 1) last = std::string(first_code_points(last, max_chars - 1));
  // The cut can fall just after a space, which would otherwise stand between the text and the
  // ellipsis.
  last = std::string(trim_white_space(last));
  last += "…";
  return lines;
}

// The output has exactly one byte for each code point read, which begin_page relies on to count
// the footer's characters.
std::string encode_pdf_text(std::string_view utf8) {
  static const std::unordered_map<std::int32_t, char> kWinAnsi = {
      {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x201E, '\x84'}, {0x2026, '\x85'},
      {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'},
      {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'}};
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::int32_t c = next_code_point(utf8, i);
    // In these two ranges WinAnsi bytes equal the code points. The table covers characters it
    // keeps between 0x80 and 0x9F, among them the ellipsis that caption_lines appends. Control
    // characters, line breaks included, become "?".
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(static_cast<unsigned char>(c));
    } else if (const auto found = kWinAnsi.find(c); found != kWinAnsi.end()) {
      out += found->second;
    } else {
      out += '?';
    }
  }
  return out;
}

std::vector<Item> collect_selected_items(const std::vector<std::uint64_t>& order,
                                         const std::unordered_set<std::uint64_t>& keep,
                                         const std::vector<Item>& items) {
  // Points into `items`, which must stay unchanged while this is in use. If two items share an id,
  // emplace keeps the first.
  std::unordered_map<std::uint64_t, const Item*> by_id;
  for (const Item& item : items)
    by_id.emplace(item.id, &item);
  std::vector<Item> kept;
  // An id listed twice in `order` is copied twice.
  for (const std::uint64_t id : order) {
    if (!keep.contains(id)) continue;
    if (const auto found = by_id.find(id); found != by_id.end()) kept.push_back(found->second->clone());
  }
  return kept;
}

Paper paper_for_locale(std::string_view name) {
  // "en_US.UTF-8" and "de_DE@euro" lose their codeset and modifier; "_" reads as "-".
  name = name.substr(0, name.find_first_of(".@"));
  std::string upper(name);
  for (char& c : upper) {
    // Only ASCII letters change, so the result does not depend on the process locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '_') c = '-';
  }
  if (upper.size() < 3) return Paper::A4;
  // The region has to come last: "en_US.UTF-8" becomes "EN-US" and gives Letter, while
  // "en-US-posix" gives A4.
  for (const std::string_view region : {"-US", "-CA", "-MX", "-PH"}) {
    if (upper.ends_with(region)) return Paper::Letter;
  }
  return Paper::A4;
}

std::string paper_locale_name() {
  // The first variable that is set and not empty decides, even if it names no region: LC_ALL=C
  // gives A4 whatever LANG says. With none set, the empty name also leads to A4.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

Paper resolve_paper(Paper paper) {
  if (paper != Paper::Auto) return paper;
  return paper_for_locale(paper_locale_name());
}

std::string paper_label(Paper paper) {
  switch (paper) {
    case Paper::Auto:
      return trf("Automatic ({})", resolve_paper(Paper::Auto) == Paper::Letter ? "Letter" : "A4");
    case Paper::Letter:
      return std::string(tr("Letter"));
    case Paper::A4:
      break;
  }
  return "A4";
}

fs::path contact_sheet_target(const fs::path& chosen) {
  const std::string name = chosen.filename().native();  // the extension is a view into it
  const std::optional<std::string_view> extension = name_extension(name);
  if (extension && equals_ignoring_ascii_case(*extension, "pdf")) return chosen;
  std::string stem = name;
  // Drops the extension and its dot: "board.png" has 9 - 3 - 1 = 5 characters left and becomes
  // "board.pdf".
  if (extension) stem.resize(name.size() - extension->size() - 1);
  return chosen.parent_path() / (stem + ".pdf");
}

namespace {

// One operation a line: operands, then the operator.
class Content {
 public:
  // Operands are copied as they are, so they must already be in PDF syntax, as pdf_number and
  // pdf_string results are.
  Content& op(std::initializer_list<std::string> operands, std::string_view name) {
    for (const std::string& operand : operands) {
      text_ += operand;
      text_ += ' ';
    }
    text_ += name;
    text_ += '\n';
    return *this;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string n(float value) {
  return pdf_number(value);
}

// x and y place the start of the baseline, in points from the lower left corner of the page. The
// colour is whatever fill gray the caller set last, and /F1 is bound to object 3 in end_page.
void text_line(Content& content, float size, float x, float y, std::string_view utf8) {
  content.op({}, "BT")
      .op({"/F1", n(size)}, "Tf")
      .op({n(x), n(y)}, "Td")
      .op({pdf_string(encode_pdf_text(utf8))}, "Tj")
      .op({}, "ET");
}

// "a 0 R b 0 R …", one space between.
void append_reference(std::string& list, const std::string& object) {
  if (!list.empty()) list += ' ';
  list += object;
  list += " 0 R";
}

struct Stored {
  std::string jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the pictures being prepared may hold at once: files, decodes and their working copies.
constexpr std::uint64_t kPreparingBytes = std::uint64_t{96} << 20;

// The item's picture at no more than the box's pixels, as a baseline JPEG at quality 88.
Result<Stored> stored_picture(const fs::path& images, const Item& item, const SheetLayout& layout,
                              PictureBudget& budget) {
  Result<Picture> picture = sheet_picture(images, item, layout.px_w, layout.px_h, budget);
  if (!picture) return std::move(picture).error();
  // SheetPages::add divides by the width and height, so a picture without pixels has to be turned
  // away here.
  if (picture->empty()) return Error{item.file + ": " + std::string("the picture is empty")};
  Result<std::string> jpeg = encode_jpeg(*picture, 88);
  if (!jpeg) return std::move(jpeg).error();
  return Stored{std::move(*jpeg), picture->width, picture->height};
}

// The pages as their pictures come in, in order: each page's images, then its content and the
// page itself once its last picture is stored.
class SheetPages {
 public:
  // Keeps references to everything but the page count, so the writer, layout, title and date must
  // outlive it.
  SheetPages(PdfWriter& pdf, const SheetLayout& layout, const std::string& title, const std::string& date,
             std::uint64_t pages)
      : pdf_(pdf), layout_(layout), title_(title), date_(date), pages_(pages) {}

  // Must be called in item order, with `last` set on the final item so that a partly filled page
  // is closed too. A page numbered N has its content at N + 1 and its images from N + 2: the first
  // page is 5, its content 6, and 20 pictures take 7 to 26, so the next page is 27.
  void add(const Item& item, const Stored& stored, bool last) {
    const float H = layout_.page.height;
    if (k_ == 0) begin_page();
    const auto number = static_cast<std::uint32_t>(page_number_ + 2 + k_);
    pdf_.add_stream(number,
                    "/Type /XObject /Subtype /Image /Filter /DCTDecode /Width " +
                        std::to_string(stored.width) + " /Height " + std::to_string(stored.height) +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    stored.jpeg);
    const std::string name = "/Im" + std::to_string(k_ + 1);
    // Makes an entry such as "/Im1 7 0 R" for the page's resources.
    append_reference(xobjects_, name + " " + std::to_string(number));

    const auto col = static_cast<float>(k_ % layout_.cols);
    const auto row = static_cast<float>(k_ / layout_.cols);
    const float x = 36.0f + col * (layout_.cell_w + 14.0f);
    const float top = H - 66.0f - row * layout_.row_h;
    const float bottom = top - layout_.box_h;
    const auto w = static_cast<float>(stored.width), h = static_cast<float>(stored.height);
    // Points per pixel, the largest that fits both ways, so small pictures are enlarged. In a
    // 120.32 × 102.27 box, a 100 × 50 picture gets s = 1.2032 and is drawn 120.32 × 60.16, with
    // 21.06 points free above and below.
    const float s = std::min(layout_.cell_w / w, layout_.box_h / h);
    // PDF draws an image in the unit square, so the matrix holds its drawn size and lower left
    // corner. Without q and Q the scaling would carry over to the caption and later pictures.
    content_.op({}, "q")
        .op({n(s * w), "0", "0", n(s * h), n(x + (layout_.cell_w - s * w) * 0.5f),
             n(bottom + (layout_.box_h - s * h) * 0.5f)},
            "cm")
        .op({name}, "Do")
        .op({}, "Q");
    const std::vector<std::string> lines = caption_lines(item.caption, layout_.max_chars);
    if (!lines.empty()) {
      content_.op({n(0.2f)}, "g");
      for (std::size_t i = 0; i < lines.size(); ++i)
        text_line(content_, 8.5f, x, bottom - 1.0f - 10.625f * static_cast<float>(i + 1), lines[i]);
    }
    // Counted before end_page, which takes k_ as the number of images when it works out the next
    // page's object number.
    ++k_;
    if (k_ == layout_.per_page || last) end_page();
  }

  // The page tree's kids.
  const std::string& kids() const { return kids_; }

 private:
  void begin_page() {
    const float W = layout_.page.width, H = layout_.page.height;
    content_.op({n(0.1f)}, "g");
    text_line(content_, 13.0f, 36.0f, H - 49.0f, title_);
    const std::string footer = trf("{}  ·  page {} of {}", date_, page_ + 1, pages_);
    // Sets the footer against the right margin by estimated width: 25 characters come to 25 × 8 ×
    // 0.52 = 104 points. The encoded text is measured because "·" is two bytes in UTF-8 but one
    // here.
    const float footer_w = static_cast<float>(encode_pdf_text(footer).size()) * 8.0f * 0.52f;
    content_.op({n(0.45f)}, "g");
    text_line(content_, 8.0f, W - 36.0f - footer_w, H - 49.0f, footer);
    content_.op({n(0.8f)}, "G")
        .op({n(0.5f)}, "w")
        .op({n(36.0f), n(H - 58.0f)}, "m")
        .op({n(W - 36.0f), n(H - 58.0f)}, "l")
        .op({}, "S");
  }

  // The references to objects 2 and 3 match the numbers make_contact_sheet gives the page tree and
  // the font.
  void end_page() {
    const float W = layout_.page.width, H = layout_.page.height;
    pdf_.add_stream(page_number_ + 1, "", content_.take());
    pdf_.add_object(page_number_, "/Type /Page /MediaBox [0 0 " + n(W) + " " + n(H) +
                                      "] /Parent 2 0 R /Contents " + std::to_string(page_number_ + 1) +
                                      " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << " + xobjects_ +
                                      " >> >>");
    append_reference(kids_, std::to_string(page_number_));
    // Needs k_ before it is reset, and must follow the kids entry, which names the page just
    // finished.
    page_number_ = static_cast<std::uint32_t>(page_number_ + 2 + k_);
    ++page_;
    k_ = 0;
    xobjects_.clear();
  }

  PdfWriter& pdf_;
  const SheetLayout& layout_;
  const std::string& title_;
  const std::string& date_;
  std::uint64_t pages_;
  std::uint64_t page_ = 0;
  std::uint32_t page_number_ = 5;  // the first page's object
  std::size_t k_ = 0;              // pictures on the page so far
  Content content_;
  std::string xobjects_;
  std::string kids_;
};

}  // namespace

Result<ContactSheet> make_contact_sheet(const fs::path& images, const std::vector<Item>& items,
                                        const std::string& title, const std::string& date,
                                        std::uint32_t columns, Paper paper) {
  if (items.empty()) return Error{std::string(tr("no pictures to put on it"))};
  try {
    const SheetLayout layout = sheet_layout(columns, resolve_paper(paper));
    // Rounds up: 45 items at 20 a page make (45 + 19) / 20 = 3. The total is needed before the
    // first page, as each footer prints it.
    const std::uint64_t pages = (items.size() + layout.per_page - 1) / layout.per_page;
    PdfWriter pdf;
    pdf.add_object(3, "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding");
    pdf.add_object(4, "/Title " + pdf_text_string(title) + " /Creator (Quiverlen)");
    SheetPages sheet(pdf, layout, title, date, pages);
    // Pictures are prepared on the pool, a few ahead, and stored in the document in order. What
    // they hold at once stays within about two camera pictures decoded whole, whatever the
    // number of workers; a picture decoded at full size is prepared alone.
    PictureBudget budget(kPreparingBytes);
    // One slot per item, sized beforehand so that it never reallocates while jobs fill different
    // slots.
    std::vector<std::optional<Result<Stored>>> prepared(items.size());
    std::optional<Error> failure;
    const auto produce = [&](std::size_t i) {
      prepared[i] = stored_picture(images, items[i], layout, budget);
    };
    // SheetPages has no locking and numbers objects as they come, so this relies on being called
    // for one item at a time, in order. Returning false ends the run, and the error kept is that
    // of the item it stopped at.
    const auto consume = [&](std::size_t i) {
      Result<Stored> stored = std::move(*prepared[i]);
      // A moved-from optional still holds a value; the reset releases the slot as soon as its
      // picture is taken.
      prepared[i].reset();
      if (!stored) {
        failure = std::move(stored).error();
        return false;
      }
      sheet.add(items[i], *stored, i + 1 == items.size());
      return true;
    };
    // hardware_concurrency may return 0 when the number is unknown.
    const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
    run_ordered(cpu_pool(), workers, 2 * workers, items.size(), produce, consume);
    if (failure) return std::move(*failure);
    pdf.add_object(2, "/Type /Pages /Kids [" + sheet.kids() + "] /Count " + std::to_string(pages));
    pdf.add_object(1, "/Type /Catalog /Pages 2 0 R");
    // 1 is the catalog and 4 the object with the title and creator.
    return ContactSheet{std::move(pdf).finish(1, 4), pages};
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory"};
  }
}

Result<std::uint64_t> write_contact_sheet(const fs::path& images, const std::vector<Item>& items,
                                          const std::string& title, const std::string& date,
                                          std::uint32_t columns, Paper paper, const fs::path& target) {
  // The whole sheet is built in memory first, so a picture that fails ends the call before the
  // target is touched.
  Result<ContactSheet> sheet = make_contact_sheet(images, items, title, date, columns, paper);
  if (!sheet) return std::move(sheet).error();
  fs::path temporary = target;
  // "board.pdf" gives "board.pdf.tmp" in the same folder, so the rename stays within one
  // directory.
  temporary.replace_extension("pdf.tmp");
  // A failed write or rename removes the temporary file; the target stays as it was.
  if (auto written = write_file_atomically(target, sheet->pdf, temporary); !written)
    return std::move(written).error();
  return sheet->pages;
}

}  // namespace qv
