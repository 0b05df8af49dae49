// korvel-station: the instructor station's server. See docs/station.md.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "station/auth.h"
#include "station/server.h"
#include "station/storage.h"

namespace {

constexpr const char* Usage =
    "usage: korvel-station [--listen ADDRESS] [--port N] [--database FILE | --database postgresql://...]\n"
    "                      [--cert PEM --key PEM] [--land FILE] [--web FOLDER] [--threads N]\n"
    "       korvel-station --set-password [--database ...]    (the teacher's password, from standard input)\n"
    "       korvel-station --set-class-code [--database ...]  (the code learners join with, from standard "
    "input)\n"
    "\n"
    "  --listen ADDRESS  the address to serve on (127.0.0.1 unless given; 0.0.0.0 for every address)\n"
    "  --port N          the port (8470; 0 takes any free port and prints it)\n"
    "  --database        a SQLite file ($XDG_DATA_HOME/korvel-station/station.sqlite by default) or a\n"
    "                    PostgreSQL URI shared by several stations\n"
    "  --cert, --key     serve HTTPS with this certificate and private key (PEM files)\n"
    "  --land FILE       Korvel's land image (data/land.lemsa) for the class map\n"
    "  --web FOLDER      the page's files\n"
    "  --threads N       connections served at once (128): one for each learner's program and each open "
    "page\n";

std::string DefaultDatabase() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
  }
  return (base / "korvel-station" / "station.sqlite").string();
}

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// One line from standard input, without its line end.
bool ReadSecretLine(const char* what, std::string* out) {
  if (isatty(STDIN_FILENO)) std::cerr << what << ": ";
  if (!std::getline(std::cin, *out)) return false;
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return true;
}

station::Station* running = nullptr;
volatile std::sig_atomic_t endRequested = 0;
void OnEndSignal(int) { endRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  station::ServerOptions options;
  options.webFolder = ExecutableFolder() + "/web";
#ifdef KORVEL_STATION_LAND
  options.landImage = KORVEL_STATION_LAND;
#endif
  std::string database = DefaultDatabase();
  bool setPassword = false, setClassCode = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        std::cerr << "korvel-station: " << arg << " needs a value\n" << Usage;
        std::exit(2);
      }
      *out = argv[++i];
    };
    std::string number;
    if (arg == "--help") {
      std::cout << Usage;
      return 0;
    } else if (arg == "--listen") {
      value(&options.host);
    } else if (arg == "--port") {
      value(&number);
      char* end = nullptr;
      const long port = std::strtol(number.c_str(), &end, 10);
      if (number.empty() || *end || port < 0 || port > 65535) {
        std::cerr << "korvel-station: --port takes a number from 0 to 65535, not " << number << "\n";
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (arg == "--threads") {
      value(&number);
      options.threads = std::atoi(number.c_str());
    } else if (arg == "--database") {
      value(&database);
    } else if (arg == "--cert") {
      value(&options.certificate);
    } else if (arg == "--key") {
      value(&options.key);
    } else if (arg == "--land") {
      value(&options.landImage);
    } else if (arg == "--web") {
      value(&options.webFolder);
    } else if (arg == "--set-password") {
      setPassword = true;
    } else if (arg == "--set-class-code") {
      setClassCode = true;
    } else {
      std::cerr << "korvel-station: unknown option " << arg << "\n" << Usage;
      return 2;
    }
  }
  if (options.certificate.empty() != options.key.empty()) {
    std::cerr << "korvel-station: --cert and --key go together\n";
    return 2;
  }
  if (!station::InitSecrets()) {
    std::cerr << "korvel-station: libsodium cannot start\n";
    return 1;
  }
  std::unique_ptr<station::Storage> storage;
  try {
    storage = station::OpenStorage(database);
  } catch (const station::StorageError& e) {
    std::cerr << "korvel-station: " << e.what() << "\n";
    return 1;
  }
  if (setPassword || setClassCode) {
    std::string secret;
    const char* what = setPassword ? "the teacher's password" : "the class code";
    if (!ReadSecretLine(what, &secret) || secret.size() < (setPassword ? 8u : 4u) || secret.size() > 256) {
      std::cerr << "korvel-station: " << what << " is read from standard input, one line of "
                << (setPassword ? 8 : 4) << " to 256 characters\n";
      return 2;
    }
    try {
      storage->SetSetting(setPassword ? "teacher_password" : "class_code", station::HashSecret(secret));
    } catch (const std::exception& e) {
      std::cerr << "korvel-station: " << e.what() << "\n";
      return 1;
    }
    std::cout << "korvel-station: " << what << " is set (kept as an Argon2id hash in " << database << ")\n";
    return 0;
  }
  station::Station server(*storage, options);
  std::string why;
  if (!server.Bind(&why)) {
    std::cerr << "korvel-station: " << why << "\n";
    return 1;
  }
  running = &server;
  std::signal(SIGTERM, OnEndSignal);
  std::signal(SIGINT, OnEndSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::thread watcher([] {
    while (!endRequested && running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (running) running->Stop();
  });
  const bool secure = !options.certificate.empty();
  std::cout << "korvel-station: listening on " << (secure ? "https://" : "http://")
            << (options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host) << ":"
            << server.Port() << "/ (database "
            << (database.find("://") != std::string::npos ? "PostgreSQL" : database) << ")" << std::endl;
  server.Run();
  endRequested = 1;
  watcher.join();
  running = nullptr;
  return 0;
}
