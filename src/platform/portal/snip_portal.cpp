// quiverlen-snip-portal SECONDS: asks the desktop's Screenshot portal for an interactive
// screenshot over the session bus and prints the file URI it answers. A program of its own, so
// the board window never loads GIO. Leaves with 0 and the URI; 1 when the user cancelled or
// SECONDS passed (the request is closed then); 2 when no portal answers.

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int PICKED = 0;
constexpr int CANCELLED = 1;
constexpr int NO_PORTAL = 2;

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";

struct Wait {
  GMainLoop* loop = nullptr;
  int outcome = NO_PORTAL;
  std::string uri;
  bool timed_out = false;
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  const char* uri = nullptr;
  if (response == 0 && g_variant_lookup(results, "uri", "&s", &uri) && uri != nullptr) {
    wait->uri = uri;
    wait->outcome = PICKED;
  } else {
    // 1: the user cancelled; 2: the portal could not take it, so a tool may.
    wait->outcome = response == 1 ? CANCELLED : NO_PORTAL;
  }
  g_variant_unref(results);
  g_main_loop_quit(wait->loop);
}

gboolean on_timeout(gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  wait->timed_out = true;
  g_main_loop_quit(wait->loop);
  return G_SOURCE_REMOVE;
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  g_main_loop_quit(static_cast<Wait*>(data)->loop);
}

// The session bus only where one is known: left to itself GIO would start one for the X display.
std::string session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return {};
  const std::string socket = std::string(runtime) + "/bus";
  if (::access(socket.c_str(), R_OK | W_OK) != 0) return {};
  char* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string found = std::string("unix:path=") + escaped;
  g_free(escaped);
  return found;
}

guint subscribe(GDBusConnection* bus, const std::string& path, Wait& wait) {
  return g_dbus_connection_signal_subscribe(bus, PORTAL, "org.freedesktop.portal.Request", "Response",
                                            path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response,
                                            &wait, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 120.0;
  const std::string address = session_bus_address();
  if (address.empty()) return NO_PORTAL;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return NO_PORTAL;
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);

  // The request's path is known before the call, so we listen before its answer can come:
  // the sender's unique name without ':' and with '.' as '_', and our token.
  const char* unique = g_dbus_connection_get_unique_name(bus);
  if (unique == nullptr || *unique != ':') return NO_PORTAL;
  std::string sender = unique + 1;
  for (char& c : sender)
    if (c == '.') c = '_';
  const std::string token = "quiverlen" + std::to_string(::getpid()) + "_" + std::to_string(g_random_int());
  std::string request = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;

  Wait wait;
  wait.loop = g_main_loop_new(nullptr, FALSE);
  guint subscription = subscribe(bus, request, wait);
  g_signal_connect(bus, "closed", G_CALLBACK(on_closed), &wait);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  GVariant* reply =
      g_dbus_connection_call_sync(bus, PORTAL, PORTAL_PATH, "org.freedesktop.portal.Screenshot", "Screenshot",
                                  g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"),
                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) {
    // No portal on the bus, or one without the Screenshot interface.
    g_clear_error(&error);
    return NO_PORTAL;
  }
  const char* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  if (request != handle) {
    // Portals older than the token answer on a path of their own choosing.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    request = handle;
    subscription = subscribe(bus, request, wait);
  }
  g_variant_unref(reply);

  g_timeout_add(static_cast<guint>(seconds > 0 ? seconds * 1000 : 0), on_timeout, &wait);
  g_main_loop_run(wait.loop);
  if (wait.timed_out) {
    g_dbus_connection_call_sync(bus, PORTAL, request.c_str(), "org.freedesktop.portal.Request", "Close",
                                nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    return CANCELLED;
  }
  if (wait.outcome == PICKED) {
    std::printf("%s\n", wait.uri.c_str());
    std::fflush(stdout);
  }
  return wait.outcome;
}
