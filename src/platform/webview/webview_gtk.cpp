// The helper windows' web view: GTK 3, WebKitGTK 4.1 and libsoup 3. Built as a module that
// only the helper processes load; everything of the program's own arrives as callbacks.
//
// The grabber's page and video come from a server on 127.0.0.1: WebKit's media backend will
// not play a video from a custom URI scheme, and a loopback origin keeps the drawn frame
// untainted for toDataURL.

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "frames/helper_window.h"

namespace qv {
namespace {

// 256 KiB, the most of a video held in memory for one step of a stream.
constexpr std::size_t STREAM_PIECE = 256 * 1024;

// The size the window opens with and the smallest the user can shrink it to, in GTK's pixels.
struct Size {
  int width;
  int height;
  int min_width;
  int min_height;
};

// The window, or the reason there is none.
GtkWidget* make_window(const std::string& title, Size size, std::string& error) {
  // gtk_init_check reports a missing display by its result, where gtk_init would end the process,
  // so the caller can return the reason.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open the display";
    return nullptr;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    error = "cannot create a window";
    return nullptr;
  }
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  GdkGeometry geometry{};
  geometry.min_width = size.min_width;
  geometry.min_height = size.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // Closing the window destroys it, which ends gtk_main and lets the run function return.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return window;
}

// The sandbox setting must come before the context starts its first web process, so it is made
// ahead of the view. Context and content manager can be given only at construction, hence
// g_object_new with both properties.
WebKitWebView* make_view(WebKitWebContext* context, WebKitUserContentManager* content) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  GObject* view = static_cast<GObject*>(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  return view ? WEBKIT_WEB_VIEW(view) : nullptr;
}

gboolean quit_loop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;  // removed by QuitOnSignals
}

// SIGTERM and SIGINT close the window, as they do the board window. Caught from before the
// window shows: a signal while the first page starts loading would otherwise end the helper
// by the default action.
class QuitOnSignals {
 public:
  // The handlers run from GLib's main loop and not inside the signal itself, so calling GTK there
  // is allowed. A signal that arrives before gtk_main starts is kept until the loop runs.
  QuitOnSignals()
      : term_(g_unix_signal_add(SIGTERM, quit_loop, nullptr)),
        interrupt_(g_unix_signal_add(SIGINT, quit_loop, nullptr)) {}
  ~QuitOnSignals() {
    // Both sources must still exist here, which is why quit_loop returns G_SOURCE_CONTINUE:
    // removing an id that is already gone makes GLib complain.
    g_source_remove(term_);
    g_source_remove(interrupt_);
  }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  guint term_;
  guint interrupt_;
};

void show(GtkWidget* window, WebKitWebView* view) {
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  gtk_widget_queue_draw(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// Valid for navigation and new-window decisions only; a response decision is another type, and the
// cast would fail. A missing address becomes an empty string.
const char* navigation_uri(WebKitPolicyDecision* decision) {
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// --- the grabber

struct Grabber {
  const GrabberWindowSetup* setup = nullptr;
  std::string base;  // "http://127.0.0.1:<port>/<token>/"
  bool view_alive = false;
};

// The rest of a video span, sent a piece at a time as the connection takes it.
struct Stream {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t left = 0;
  ~Stream() {
    if (fd >= 0) ::close(fd);
  }
};

// Sends one piece; libsoup's wrote-chunk signal then calls for the next. A span of 600 KiB goes
// out as 256, 256 and 88 KiB, and a fourth call finds nothing left and completes the body.
void stream_next(SoupServerMessage* message, Stream* stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (stream->left == 0) {
    soup_message_body_complete(body);
    return;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(stream->left, STREAM_PIECE));
  auto* piece = static_cast<char*>(g_malloc(want));
  ssize_t got = -1;
  do {
    // pread takes its position from `offset` and leaves the descriptor's own alone. It may return
    // less than asked; the counts below advance by what was read, so the next piece continues from
    // there.
    got = ::pread(stream->fd, piece, want, static_cast<off_t>(stream->offset));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // The file shrank or failed under us: end the connection rather than send short data.
    g_free(piece);
    stream->left = 0;
    if (GSocket* socket = soup_server_message_get_socket(message)) g_socket_close(socket, nullptr);
    return;
  }
  stream->offset += static_cast<std::uint64_t>(got);
  stream->left -= static_cast<std::uint64_t>(got);
  // The body takes ownership of the piece and frees it with g_free, so it must come from g_malloc
  // and must not be freed here.
  soup_message_body_append_take(body, reinterpret_cast<guchar*>(piece), static_cast<gsize>(got));
  // libsoup stops writing when the body has no further chunk, so each new piece has to wake the
  // message again.
  soup_server_message_unpause(message);
}

void on_wrote_chunk(SoupServerMessage* message, gpointer data) {
  stream_next(message, static_cast<Stream*>(data));
}

// Turns a libsoup request into a GrabberRequest, lets the setup's callback decide the answer, and
// writes it out. An answer is either a body held in memory or a span of the video file, which is
// streamed from here. `data` is the Grabber given to open_server.
void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* grabber = static_cast<Grabber*>(data);
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
  GrabberRequest request;
  request.method = soup_server_message_get_method(message);
  request.path = path ? path : "";
  if (const char* range = soup_message_headers_get_one(request_headers, "Range")) request.range = range;

  const GrabberResponse response = grabber->setup->serve(request);
  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) {
    // Content-Length goes through libsoup's own setter, which also makes it frame the body by that
    // length and not in chunks.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Length") == 0)
      soup_message_headers_set_content_length(headers, g_ascii_strtoll(value.c_str(), nullptr, 10));
    else
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (!response.video) {
    // Copied, because `response` is a local and libsoup writes the body after this function has
    // returned.
    if (!response.body.empty())
      soup_message_body_append(body, SOUP_MEMORY_COPY, response.body.data(), response.body.size());
    soup_message_body_complete(body);
    return;
  }
  auto* stream = new Stream;
  stream->fd = ::open(grabber->setup->video.c_str(), O_RDONLY | O_CLOEXEC);
  stream->offset = response.video->offset;
  stream->left = response.video->length;
  if (stream->fd < 0) {
    // Not yet tied to the message, so it is deleted by hand. The length already set is that of the
    // span and must become 0, or the client would wait for bytes that never come.
    delete stream;
    soup_server_message_set_status(message, 404, nullptr);
    soup_message_headers_set_content_length(headers, 0);
    soup_message_body_complete(body);
    return;
  }
  // Lets libsoup drop each piece once it is written; otherwise the whole span would gather in
  // memory.
  soup_message_body_set_accumulate(body, FALSE);
  // Ties the stream's life to the message: when the message goes, finished or broken off, the
  // stream is deleted and its file closed.
  g_object_set_data_full(G_OBJECT(message), "quiverlen-stream", stream,
                         [](gpointer p) { delete static_cast<Stream*>(p); });
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(on_wrote_chunk), stream);
  // Only the first piece is sent from here; the signal connected above must be in place before it
  // is written.
  stream_next(message, stream);
}

gboolean grabber_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  // Returned to WebKit's default handling before navigation_uri is reached, since a response is no
  // navigation decision. In this handler TRUE means decided here and FALSE leaves it to WebKit.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto* grabber = static_cast<Grabber*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      !grabber_navigation_allowed(grabber->base, navigation_uri(decision))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void grabber_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto* grabber = static_cast<Grabber*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  const bool is_string = value && jsc_value_is_string(value);
  // Asked twice: first with size 0, to turn away a dead view or a value that is no string before
  // anything is converted, then with the real size once the bytes are known.
  if (!page_message_accepted(grabber->view_alive, is_string, 0)) return;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return;
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The bytes end in the string's terminating NUL.
  if (size > 0 && text[size - 1] == '\0') --size;
  if (page_message_accepted(grabber->view_alive, true, size))
    grabber->setup->message(std::string_view(text, size));
  g_bytes_unref(bytes);
}

// The server on 127.0.0.1 and an ephemeral port, on the thread's default main context; sets
// the grabber's base address. None, with the reason, when it cannot listen.
SoupServer* open_server(Grabber& grabber, std::string& error) {
  // A handler without a path receives every request. It keeps a pointer to `grabber`, which must
  // therefore outlive the server.
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, serve, &grabber, nullptr);
  GError* listen_error = nullptr;
  // Port 0 lets the system choose a free one, so the address is known only after listening
  // succeeds and is read back from the server's list.
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &listen_error)) {
    error = listen_error ? listen_error->message : "no local port";
    g_clear_error(&listen_error);
    g_object_unref(server);
    return nullptr;
  }
  GSList* uris = soup_server_get_uris(server);
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  grabber.base = "http://127.0.0.1:" + std::to_string(port) + "/" + grabber.setup->token + "/";
  return server;
}

void close_server(SoupServer* server) {
  // Stops listening and drops open connections before the reference goes, so no request reaches a
  // Grabber that is about to end.
  soup_server_disconnect(server);
  g_object_unref(server);
}

// Blocks until the window is closed or a signal arrives. The server is opened before the view
// because the page's address contains its port; each failure on the way undoes what was made so
// far.
HelperOutcome run_grabber(const GrabberWindowSetup& setup) {
  std::string error;
  GtkWidget* window = make_window(setup.title, {800, 520, 360, 240}, error);
  if (!window) return {HelperOutcome::Stage::WindowFailed, error};

  Grabber grabber;
  grabber.setup = &setup;
  SoupServer* server = open_server(grabber, error);
  if (!server) {
    gtk_widget_destroy(window);
    return {HelperOutcome::Stage::WebViewFailed, error};
  }

  // An ephemeral context keeps cookies, cache and other site data in memory only.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the name is registered, so no early message is missed. The detail after "::"
  // must be the same name as the one registered below.
  g_signal_connect(content, "script-message-received::grab", G_CALLBACK(grabber_message), &grabber);
  webkit_user_content_manager_register_script_message_handler(content, "grab");
  WebKitWebView* view = make_view(context, content);
  if (!view) {
    close_server(server);
    gtk_widget_destroy(window);
    return {HelperOutcome::Stage::WebViewFailed, "the web view cannot be created"};
  }
  grabber.view_alive = true;
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK needs for its
  // cast.
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Grabber*>(data)->view_alive = false;
                   }),
                   &grabber);
  g_signal_connect(view, "decide-policy", G_CALLBACK(grabber_policy), &grabber);
  const QuitOnSignals quit;
  show(window, view);
  webkit_web_view_load_uri(view, grabber.base.c_str());
  gtk_main();
  // The content manager still has its own reference here, while `grabber` is a local, so its
  // message handler is cut off before the function returns.
  g_signal_handlers_disconnect_by_data(content, &grabber);
  close_server(server);
  return {};
}

// --- the player

struct Player {
  const PlayerWindowSetup* setup = nullptr;
  std::string failed_uri;  // the address of the load that failed, until the next one starts
};

gboolean player_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  webkit_policy_decision_ignore(decision);
  // Opens the setup's own address elsewhere; the address the page asked for is not passed on.
  static_cast<Player*>(data)->setup->open_address_elsewhere();
  return TRUE;
}

gboolean player_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data) {
  // The address is kept because WebKit reports a failed load as finished too, and the log line is
  // written then. FALSE leaves WebKit to show its own error page.
  static_cast<Player*>(data)->failed_uri = uri ? uri : "";
  return FALSE;
}

void player_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* player = static_cast<Player*>(data);
  if (event == WEBKIT_LOAD_STARTED) player->failed_uri.clear();
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* shown = webkit_web_view_get_uri(view);
  // The failed address comes first, because after a failure the view may name another one. The log
  // line reads "loaded" in both cases.
  const std::string uri = !player->failed_uri.empty() ? player->failed_uri : (shown ? shown : "");
  player->setup->log("loaded " + uri);
}

// Unlike the grabber, the player uses the default web context and loads the given address
// directly, with no server of its own.
HelperOutcome run_player(const PlayerWindowSetup& setup) {
  std::string error;
  GtkWidget* window = make_window(setup.title, {720, 460, 320, 200}, error);
  if (!window) return {HelperOutcome::Stage::WindowFailed, error};
  Player player;
  player.setup = &setup;
  WebKitWebView* view = make_view(webkit_web_context_get_default(), webkit_user_content_manager_new());
  if (!view) {
    gtk_widget_destroy(window);
    return {HelperOutcome::Stage::WebViewFailed, "the web view cannot be created"};
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(player_policy), &player);
  g_signal_connect(view, "load-failed", G_CALLBACK(player_load_failed), &player);
  g_signal_connect(view, "load-changed", G_CALLBACK(player_load_changed), &player);
  const QuitOnSignals quit;
  show(window, view);
  setup.log("player opened");
  webkit_web_view_load_uri(view, setup.address.c_str());
  gtk_main();
  return {};
}

// --- the grabber's server alone, on a thread and main context of its own, for tests that have
// no display

struct LoneServer {
  Grabber grabber;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ready;
  bool started = false;
  std::string base;
};

// Returns once the server listens or has failed; on failure `base` is empty. The handle must go to
// stop_lone_server in both cases, and `setup` must live until then, as only its address is kept.
void* start_lone_server(const GrabberWindowSetup& setup, std::string* base) {
  auto* lone = new LoneServer;
  lone->grabber.setup = &setup;
  lone->context = g_main_context_new();
  lone->loop = g_main_loop_new(lone->context, FALSE);
  lone->thread = std::thread([lone] {
    // libsoup attaches its sockets to the thread's default context at the time of listening, so
    // this context is pushed before the server is opened, and the server is closed before it is
    // popped.
    g_main_context_push_thread_default(lone->context);
    std::string error;
    SoupServer* server = open_server(lone->grabber, error);
    {
      // The lock hands `base` and `started` to the waiting thread together; the flag also covers a
      // notification sent before the wait begins.
      const std::lock_guard lock(lone->mutex);
      lone->base = server ? lone->grabber.base : std::string();
      lone->started = true;
    }
    lone->ready.notify_all();
    if (server) {
      g_main_loop_run(lone->loop);
      close_server(server);
    }
    g_main_context_pop_thread_default(lone->context);
  });
  std::unique_lock lock(lone->mutex);
  lone->ready.wait(lock, [lone] { return lone->started; });
  *base = lone->base;
  return lone;
}

void stop_lone_server(void* handle) {
  auto* lone = static_cast<LoneServer*>(handle);
  // The quit is queued on the context, not called from here: a quit before g_main_loop_run has
  // begun would be lost, while a queued one runs as soon as the loop does. If the server never
  // opened, no loop runs and the thread ends by itself.
  g_main_context_invoke(
      lone->context,
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      lone->loop);
  // Joined first, because the thread uses the loop, the context and `lone` until its end.
  lone->thread.join();
  g_main_loop_unref(lone->loop);
  g_main_context_unref(lone->context);
  delete lone;
}

// Filled by position, so the order of these functions must follow the fields of WebViewModule.
const WebViewModule MODULE{WEBVIEW_MODULE_VERSION, run_grabber, run_player, start_lone_server,
                           stop_lone_server};

}  // namespace
}  // namespace qv

// C linkage gives the symbol a plain name that can be looked up at run time, and default
// visibility exports it even when the build hides symbols. The table it returns is static and
// remains valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const qv::WebViewModule* quiverlen_webview_module();
extern "C" const qv::WebViewModule* quiverlen_webview_module() {
  return &qv::MODULE;
}
