/*
 * Reads X11 drag-and-drop traffic from SDL's raw window-system messages, only observing it and
 * sending no reply. read_xdnd tells where a drag stands, read_dropped_uri_list fetches the dropped
 * text once the selection has been delivered, and web_lines_of_uri_list picks the web addresses
 * out of such text. The two readers give nullopt for messages that aren't theirs.
 */
#include "platform/xdnd.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "base/text.h"

namespace qv {

std::optional<XdndMessage> read_xdnd(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  if (event.type != ClientMessage) return std::nullopt;
  // Looked up without creating: a display with no drag-and-drop has none of them.
  Display* display = event.xclient.display;
  static const Atom enter = XInternAtom(display, "XdndEnter", True);
  static const Atom position = XInternAtom(display, "XdndPosition", True);
  static const Atom leave = XInternAtom(display, "XdndLeave", True);
  static const Atom drop = XInternAtom(display, "XdndDrop", True);
  const Atom type = event.xclient.message_type;
  // An atom the display lacks is None, so a message of type None would otherwise match it and pass
  // for an Enter.
  if (type == None) return std::nullopt;
  if (type == enter) return XdndMessage{XdndMessage::Kind::Enter};
  if (type == leave) return XdndMessage{XdndMessage::Kind::Leave};
  if (type == drop) return XdndMessage{XdndMessage::Kind::Drop};
  if (type == position) {
    // The pointer's place on the root window, x in the upper 16 bits and y in the lower:
    // 0x012C00C8 gives 300, 200.
    const auto packed = static_cast<unsigned long>(event.xclient.data.l[2]);
    return XdndMessage{XdndMessage::Kind::Position, static_cast<int>((packed >> 16) & 0xffff),
                       static_cast<int>(packed & 0xffff)};
  }
  return std::nullopt;
}

namespace {

// XGetWindowProperty counts its length in 32-bit units, hence the division by 4 at the call. A
// longer list is cut at this many bytes.
constexpr long kMostListBytes = 1 << 20;

}  // namespace

std::optional<std::string> read_dropped_uri_list(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  // A property of None means the drag's source could not deliver the data.
  if (event.type != SelectionNotify || event.xselection.property == None) return std::nullopt;
  Display* display = event.xselection.display;
  static const Atom uri_list = XInternAtom(display, "text/uri-list", False);
  if (event.xselection.target != uri_list) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Not deleted: SDL reads the same property and may not have done so yet.
  const int status =
      XGetWindowProperty(display, event.xselection.requestor, event.xselection.property, 0,
                         kMostListBytes / 4, False, AnyPropertyType, &type, &format, &count, &left, &data);
  std::optional<std::string> text;
  // Only with format 8 is `count` a number of bytes.
  if (status == Success && data != nullptr && format == 8)
    text = std::string(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return text;
}

std::vector<std::string> web_lines_of_uri_list(std::string_view list) {
  std::vector<std::string> lines;
  while (!list.empty()) {
    // Either character ends a line, so "a\r\nb" gives "a", an empty line and "b"; the empty one
    // fails the prefix test below. Without a line end, the rest of the list is the last line.
    const auto end = list.find_first_of("\r\n");
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (starts_with_ignoring_ascii_case(line, "http://") || starts_with_ignoring_ascii_case(line, "https://"))
      lines.emplace_back(line);
  }
  return lines;
}

}  // namespace qv
