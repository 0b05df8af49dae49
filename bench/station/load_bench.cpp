// The station under a class of 250: each simulated learner sends four states a second for two
// minutes (KORVEL_STATION_LOAD_SECONDS, KORVEL_STATION_LOAD_LEARNERS), then one flight, to one
// korvel-station on loopback, while a signed-in teacher's live feed is read. Printed: every state
// and flight stored, the feed's delay from a learner's send to the teacher's receipt (median, 99th
// percentile, worst; the target is 500 ms at the 99th), the station's processor time and memory.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = -1;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

bool SetSecret(const std::string& db, const char* flag, const std::string& secret) {
  const std::string cmd = std::string("printf '%s\\n' '") + secret + "' | " KORVEL_STATION_EXE " " + flag +
                          " --database '" + db + "' >/dev/null";
  return std::system(cmd.c_str()) == 0;
}

std::string Recording(std::size_t body) {
  std::string bytes = "KORVELFR";
  bytes += std::string("\x01\x00\x00\x00", 4);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((body >> (8 * i)) & 0xff);
  bytes += std::string(body, 'r');
  const auto crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xff);
  return bytes;
}

// Processor seconds (user + system) and peak resident KiB of a process.
std::pair<double, long> Usage(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream in(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && in >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  long hwm = 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::atol(line.c_str() + 6);
  return {ticks / static_cast<double>(sysconf(_SC_CLK_TCK)), hwm};
}

}  // namespace

// One run against a station on the store named (sqlite, or postgresql on a private cluster).
int RunLoad(const std::string& store) {
  const int learners = EnvInt("KORVEL_STATION_LOAD_LEARNERS", 250);
  const int seconds = EnvInt("KORVEL_STATION_LOAD_SECONDS", 120);
  char pattern[] = "/tmp/korvel-station-load-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  std::string db = (folder / "station.sqlite").string();
  const std::string cluster = KORVEL_SOURCE_DIR "/tests/station/postgres-cluster.sh";
  if (store == "postgresql") {
    if (std::system((cluster + " start " + (folder / "pg").string() + " durable >/dev/null").c_str()) != 0)
      return 1;
    std::ifstream in(folder / "pg" / "uri");
    std::getline(in, db);
    if (db.empty()) {
      std::printf("load on PostgreSQL: skipped, PostgreSQL is not installed\n");
      return 0;
    }
  }
  std::printf("-- %d learners for %d s on %s\n", learners, seconds,
              store == "postgresql" ? "PostgreSQL" : "SQLite");
  if (!SetSecret(db, "--set-password", "teacher-password-1") ||
      !SetSecret(db, "--set-class-code", "FALCON-27")) {
    std::fprintf(stderr, "load: cannot set the station's secrets\n");
    return 1;
  }
  const int port = FreePort();
  std::fflush(stdout);
  const pid_t station = fork();
  if (station == 0) {
    std::freopen((folder / "station.log").c_str(), "w", stdout);
    std::freopen((folder / "station.log").c_str(), "a", stderr);
    const std::string p = std::to_string(port), threads = std::to_string(learners + 40);
    execl(KORVEL_STATION_EXE, KORVEL_STATION_EXE, "--port", p.c_str(), "--database", db.c_str(), "--threads",
          threads.c_str(), "--land", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  auto client = [port] {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    c->set_keep_alive(true);
    return c;
  };
  // The station up, the teacher signed in.
  std::string cookie;
  for (int i = 0; i < 100 && cookie.empty(); ++i) {
    const auto res =
        client()->Post("/api/login", json{{"password", "teacher-password-1"}}.dump(), "application/json");
    if (res && res->status == 200)
      cookie = res->get_header_value("Set-Cookie").substr(0, res->get_header_value("Set-Cookie").find(';'));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (cookie.empty()) {
    std::fprintf(stderr, "load: the station did not start (see %s)\n", (folder / "station.log").c_str());
    kill(station, SIGKILL);
    return 1;
  }
  // The class joins, eight at a time.
  std::vector<std::string> tokens(static_cast<std::size_t>(learners));
  {
    std::atomic<int> next{0};
    std::vector<std::thread> joiners;
    joiners.reserve(8);
    for (int t = 0; t < 8; ++t)
      joiners.emplace_back([&] {
        auto c = client();
        for (int i; (i = next++) < learners;) {
          const auto res =
              c->Post("/api/join",
                      json{{"class_code", "FALCON-27"}, {"name", "متدرب " + std::to_string(i + 1)}}.dump(),
                      "application/json");
          if (res && res->status == 200)
            tokens[static_cast<std::size_t>(i)] = json::parse(res->body)["token"];
        }
      });
    for (auto& t : joiners) t.join();
  }
  // The teacher's live feed: the delay of every state from its send (its seq is the send time).
  std::mutex lagsMutex;
  std::vector<std::int64_t> lags;
  std::atomic<bool> feeding{true};
  httplib::Client feedClient("127.0.0.1", port);
  feedClient.set_read_timeout(60);
  std::thread feed([&] {
    std::string buffer;
    feedClient.Get("/api/live", {{"Cookie", cookie}}, [&](const char* data, std::size_t n) {
      buffer.append(data, n);
      const std::int64_t now = NowMs();
      for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2)) {
        if (buffer.rfind("data: ", 0) != 0) continue;
        const json e = json::parse(buffer.substr(6, end - 6), nullptr, false);
        if (e.is_object() && e.value("type", "") == "state") {
          std::lock_guard lock(lagsMutex);
          lags.push_back(now - e["seq"].get<std::int64_t>());
        }
      }
      return feeding.load();
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = Usage(station);
  std::atomic<long> statesSent{0}, statesTaken{0}, flightsTaken{0};
  const std::string recording = Recording(60 * 1024);
  const std::int64_t end = NowMs() + seconds * 1000LL;
  std::vector<std::thread> pupils;
  pupils.reserve(static_cast<std::size_t>(learners));
  for (int i = 0; i < learners; ++i)
    pupils.emplace_back([&, i] {
      auto c = client();
      const httplib::Headers auth{{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(i)]}};
      // Spread over the quarter second, as a class's programs are.
      auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(i * 250 / learners);
      for (int k = 0; NowMs() < end; ++k) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(250);
        const json s{{"seq", NowMs()}, {"x", 380 + k * 0.1}, {"y", 10},          {"z", 1000 + i},
                     {"heading", 90},  {"height", 50},       {"speed", 60},      {"mode", 2},
                     {"lesson", 1},    {"checkpoint", 1},    {"checkpoints", 5}, {"lesson_title", "الإقلاع"}};
        ++statesSent;
        const auto res = c->Post("/api/state", auth, s.dump(), "application/json");
        if (res && res->status == 200) ++statesTaken;
      }
      char uid[40];
      std::snprintf(uid, sizeof uid, "%032x", 0xbe0000 + i);
      const json meta{
          {"uid", uid},           {"mode", 2},        {"lesson", 1},   {"lesson_title", "الإقلاع"},
          {"score", 70 + i % 30}, {"seconds", 120.0}, {"outcome", ""}, {"track", json::array()}};
      const auto res =
          c->Post("/api/flights", auth,
                  httplib::MultipartFormDataItems{{"meta", meta.dump(), "", "application/json"},
                                                  {"recording", recording, "", "application/octet-stream"}});
      if (res && res->status == 200) ++flightsTaken;
    });
  for (auto& t : pupils) t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto after = Usage(station);
  feeding = false;
  feedClient.stop();
  feed.join();
  std::vector<std::int64_t> sorted;
  {
    std::lock_guard lock(lagsMutex);
    sorted = lags;
  }
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) {
    return sorted.empty() ? -1
                          : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
  };
  const long joined =
      std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) { return !t.empty(); });
  std::printf("learners joined            %ld of %d\n", joined, learners);
  std::printf("states sent / stored       %ld / %ld (%d s, four a second each)\n", statesSent.load(),
              statesTaken.load(), seconds);
  std::printf("flights sent / stored      %d / %ld\n", learners, flightsTaken.load());
  std::printf("live feed: states seen     %zu\n", sorted.size());
  std::printf(
      "live feed: send to teacher median %lld ms, 99th percentile %lld ms (target 500), worst %lld ms\n",
      static_cast<long long>(at(0.5)), static_cast<long long>(at(0.99)),
      static_cast<long long>(sorted.empty() ? -1 : sorted.back()));
  std::printf("station processor          %.1f s in %d s (%.0f %% of one core)\n", after.first - before.first,
              seconds, 100.0 * (after.first - before.first) / seconds);
  std::printf("station peak resident      %.1f MiB\n", after.second / 1024.0);
  kill(station, SIGTERM);
  waitpid(station, nullptr, 0);
  if (store == "postgresql") std::system((cluster + " stop " + (folder / "pg").string()).c_str());
  std::error_code ec;
  fs::remove_all(folder, ec);
  const bool ok = joined == learners && statesTaken == statesSent && flightsTaken == learners;
  if (!ok) std::printf("load: NOT everything was stored\n");
  return ok ? 0 : 1;
}

int main() {
  // KORVEL_STATION_LOAD_STORES: the stores to run on, "sqlite postgresql" by default.
  const char* stores = std::getenv("KORVEL_STATION_LOAD_STORES");
  std::istringstream names(stores && *stores ? stores : "sqlite postgresql");
  int status = 0;
  for (std::string store; names >> store;) status |= RunLoad(store);
  return status;
}
