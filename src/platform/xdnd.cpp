#include "platform/xdnd.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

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
  if (type == None) return std::nullopt;
  if (type == enter) return XdndMessage{XdndMessage::Kind::Enter};
  if (type == leave) return XdndMessage{XdndMessage::Kind::Leave};
  if (type == drop) return XdndMessage{XdndMessage::Kind::Drop};
  if (type == position) {
    const auto packed = static_cast<unsigned long>(event.xclient.data.l[2]);
    return XdndMessage{XdndMessage::Kind::Position, static_cast<int>((packed >> 16) & 0xffff),
                       static_cast<int>(packed & 0xffff)};
  }
  return std::nullopt;
}

}  // namespace qv
