// Drags files onto a window the way a file manager does, over X11's drag-and-drop protocol:
// enter, a few positions, drop, then hands over the file list when the target asks for it.
// usage: xdnd_drop WINDOW_ID X Y FILE_OR_ADDRESS...   (X, Y relative to the window)
// A web address (http:// or https://) goes into the list as it is, as a browser drags a link.
// Exit code 0 once the target says it finished, 1 on a protocol failure or a timeout.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

Display* display = nullptr;
Window source = 0;
Window target = 0;

Atom atom(const char* name) {
  return XInternAtom(display, name, False);
}

void send(const char* type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = atom(type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// Waits for a client message of `type` (or a selection request, answered with `uris`).
bool wait_for(const char* type, const std::string& uris) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (event.type == ClientMessage && event.xclient.message_type == atom(type)) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::fprintf(stderr, "xdnd_drop: no %s from the target\n", type);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW_ID X Y FILE_OR_ADDRESS...\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  std::string uris;
  for (int i = 4; i < argc; ++i) {
    const std::string item = argv[i];
    const bool web = item.rfind("http://", 0) == 0 || item.rfind("https://", 0) == 0;
    uris += (web ? item : "file://" + item) + "\r\n";
  }

  source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);

  const long uri_list = static_cast<long>(atom("text/uri-list"));
  send("XdndEnter", 5L << 24, uri_list, 0, 0);
  const long copy = static_cast<long>(atom("XdndActionCopy"));
  // A few positions first, as a moving pointer gives, so the target can show where it lands.
  for (int step = 3; step >= 0; --step) {
    send("XdndPosition", 0, ((root_x - step * 10) << 16) | (root_y & 0xffff), CurrentTime, copy);
    if (!wait_for("XdndStatus", uris)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (const char* hold = std::getenv("XDND_HOLD_SECONDS")) {  // time for a screenshot mid-drag
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(std::atof(hold) * 1000)));
  }
  send("XdndDrop", 0, CurrentTime, 0, 0);
  const bool finished = wait_for("XdndFinished", uris);
  XCloseDisplay(display);
  return finished ? 0 : 1;
}
