// Serves a folder over HTTP on 127.0.0.1 for scripts: writes the port it got to a file and
// runs until SIGINT or SIGTERM. SERVE_FOLDER_DELAY_MS delays every answer, so a script can see
// what the program shows while it waits.
//   serve_folder FOLDER PORT_FILE [CERTIFICATE KEY]

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/web_server.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER PORT_FILE [CERTIFICATE KEY]\n", argv[0]);
    return 2;
  }
  // Blocked before the server's threads start, so only sigwait below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::optional<qv::testing::TlsFiles> tls;
  if (argc == 5) tls = qv::testing::TlsFiles{argv[3], argv[4]};
  qv::testing::WebServer server(tls);
  const char* delay = std::getenv("SERVE_FOLDER_DELAY_MS");
  server.serve_folder(argv[1], std::chrono::milliseconds(delay ? std::atoi(delay) : 0));

  // Written whole under another name first, so a script never reads half a number.
  const std::filesystem::path port_file = argv[2];
  const std::filesystem::path part = port_file.string() + ".part";
  std::ofstream(part) << server.port() << "\n";
  std::filesystem::rename(part, port_file);

  int signal = 0;
  sigwait(&stop, &signal);
  server.stop();
  return 0;
}
