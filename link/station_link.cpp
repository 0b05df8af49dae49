#include "link/station_link.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "aircraft/cAP.h"
#include "base/user_files.h"
#include "cockpit/debrief_flow.h"
#include "lessons/modLessons.h"
#include "link/message_view.h"
#include "play/play.h"
#include "world/cLandScape.h"

namespace stationlink {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double MetresPerUnit = 7.0;
constexpr double StepsPerSecond = 256.0;
constexpr auto StateEvery = std::chrono::milliseconds(250);
// The queue keeps at most this many flights, and this many bytes of them; a flight beyond either
// stays in the flights folder only, and says so.
constexpr std::size_t QueueMaxFlights = 100;
constexpr std::uintmax_t QueueMaxBytes = 256ull << 20;
constexpr char QueueSuffix[] = ".flight";
constexpr char QueueMagic[] = "KORVELQ1";

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The frame's state as the live thread sends it.
struct Snapshot {
  bool valid = false;
  double x = 0, y = 0, z = 0, heading = 0, height = 0, speed = 0;
  std::int32_t mode = 0, lesson = 0, checkpoint = 0, checkpoints = 0;
  bool paused = false;
  std::string lessonTitle;
};

struct Command {
  std::string kind, text;
};

// A flight as the main thread hands it over: the picture still a file in the flights folder,
// read by the sender.
struct Pending {
  std::string meta, recording;
  std::string picturePath;
};

struct Link {
  Config config;
  Endpoint endpoint;
  fs::path folder;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  Snapshot latest;
  std::deque<Pending> inbox;      // made by the main thread, written to the queue by the sender
  std::vector<Command> commands;  // from the station, for the main thread
  std::string token;
  std::thread live, sender;
  // The threads' clients while they run, so that Stop can cut a request short (a station that has
  // stopped answering would otherwise hold the program's end for the request's whole timeout).
  httplib::Client* liveClient = nullptr;
  httplib::Client* sendClient = nullptr;
  bool reportedQueueFull = false;
  // The main thread's own: the debrief and the recording last seen, so that each is taken once,
  // and the debrief made since the last recording ended (a crash is debriefed while the flight,
  // and its recording, go on from the runway).
  std::size_t lastDebrief = 0;
  bool lastDebriefKnown = false;
  std::size_t lastFlight = 0;
  bool lastFlightKnown = false;
  std::optional<json> debriefed;
  std::string debriefPicture;
};

std::unique_ptr<Link> g_link;

std::unique_ptr<httplib::Client> MakeClient(const Endpoint& e, int readSeconds) {
  const std::string origin = (e.tls ? "https://" : "http://") + e.host + ":" + std::to_string(e.port);
  auto client = std::make_unique<httplib::Client>(origin);
  client->set_connection_timeout(2, 0);
  client->set_read_timeout(readSeconds, 0);
  client->set_write_timeout(readSeconds, 0);
  client->set_keep_alive(true);
  return client;
}

std::string RandomHex(std::size_t bytes) {
  std::random_device rd;
  std::string out;
  static constexpr char Hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(rd()) & 0xffu;
    out += Hex[b >> 4];
    out += Hex[b & 15];
  }
  return out;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path TokenPath(const Link& l) { return l.folder / "token"; }
fs::path QueueFolder(const Link& l) { return l.folder / "queue"; }

// The flights in the queue, oldest first (their names begin with the time they were queued).
std::vector<fs::path> QueuedFiles(const fs::path& queue) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(queue, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == QueueSuffix) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// Writes what the main thread handed over into the queue on disk, each flight atomically.
void WriteInbox(Link& l) {
  std::deque<Pending> flights;
  {
    std::lock_guard lock(l.mutex);
    flights.swap(l.inbox);
  }
  if (flights.empty()) return;
  const fs::path queue = QueueFolder(l);
  std::string why;
  if (!EnsureUserFolder(queue, &why)) {
    std::fprintf(stderr, "Station queue %s: %s; %zu flight(s) are not sent\n", queue.c_str(), why.c_str(),
                 flights.size());
    return;
  }
  for (const Pending& pending : flights) {
    QueuedFlight f{pending.meta, pending.recording,
                   pending.picturePath.empty() ? std::string() : ReadWhole(pending.picturePath)};
    const auto files = QueuedFiles(queue);
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const fs::path& p : files) bytes += fs::file_size(p, ec);
    const std::string encoded = EncodeQueuedFlight(f);
    if (files.size() >= QueueMaxFlights || bytes + encoded.size() > QueueMaxBytes) {
      if (!l.reportedQueueFull)
        std::fprintf(
            stderr,
            "Station queue %s is full (%zu flights); flights stay in the flights folder and are not sent "
            "until the station has taken the others\n",
            queue.c_str(), files.size());
      l.reportedQueueFull = true;
      continue;
    }
    l.reportedQueueFull = false;
    const json meta = json::parse(f.meta, nullptr, false);
    const std::string uid = meta.is_object() ? meta.value("uid", RandomHex(16)) : RandomHex(16);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%016lld", static_cast<long long>(NowMs()));
    const fs::path path = queue / (std::string(stamp) + "-" + uid + QueueSuffix);
    if (!WriteFileAtomically(path, encoded, &why))
      std::fprintf(stderr, "Station queue %s: %s; this flight is not sent\n", path.c_str(), why.c_str());
  }
}

// Joins the class: the token, kept in the link's folder. False when the station refused or could
// not be reached (said once on standard error for a refusal).
bool Join(Link& l, httplib::Client& client, bool* refused) {
  const json body{{"class_code", l.config.classCode}, {"name", l.config.learner}};
  const auto res = client.Post("/api/join", body.dump(), "application/json");
  if (!res) return false;
  if (res->status != 200) {
    const json answer = json::parse(res->body, nullptr, false);
    const std::string why = answer.is_object() ? answer.value("error", std::string()) : std::string();
    if (!*refused)
      std::fprintf(stderr, "Station %s refused to let %s join the class (%d: %s)\n", l.config.url.c_str(),
                   l.config.learner.c_str(), res->status, why.c_str());
    *refused = true;
    return false;
  }
  const json answer = json::parse(res->body, nullptr, false);
  if (!answer.is_object() || !answer.contains("token") || !answer["token"].is_string()) return false;
  const std::string token = answer["token"].get<std::string>();
  std::string why;
  if (!EnsureUserFolder(l.folder, &why) || !WriteFileAtomically(TokenPath(l), token, &why))
    std::fprintf(stderr, "Station token %s: %s; the class is joined again at the next start\n",
                 TokenPath(l).c_str(), why.c_str());
  std::error_code ec;
  fs::permissions(TokenPath(l), fs::perms::owner_read | fs::perms::owner_write, ec);
  std::lock_guard lock(l.mutex);
  l.token = token;
  return true;
}

std::string Token(Link& l) {
  std::lock_guard lock(l.mutex);
  return l.token;
}

void ForgetToken(Link& l) {
  std::lock_guard lock(l.mutex);
  l.token.clear();
  std::error_code ec;
  fs::remove(TokenPath(l), ec);
}

// Waits up to d; false once the link is stopping.
bool Sleep(Link& l, std::chrono::milliseconds d) {
  std::unique_lock lock(l.mutex);
  return !l.wake.wait_for(lock, d, [&] { return l.stopping; });
}

// Makes a thread's client known to Stop while the thread runs.
class KnownClient {
 public:
  KnownClient(Link& l, httplib::Client** slot, std::unique_ptr<httplib::Client> c)
      : l_(l), slot_(slot), client_(std::move(c)) {
    std::lock_guard lock(l_.mutex);
    *slot_ = client_.get();
  }
  ~KnownClient() {
    std::lock_guard lock(l_.mutex);
    *slot_ = nullptr;
  }
  KnownClient(const KnownClient&) = delete;
  KnownClient& operator=(const KnownClient&) = delete;
  httplib::Client* operator->() const { return client_.get(); }
  httplib::Client& operator*() const { return *client_; }

 private:
  Link& l_;
  httplib::Client** slot_;
  std::unique_ptr<httplib::Client> client_;
};

void LiveThread(Link& l) {
  KnownClient client(l, &l.liveClient, MakeClient(l.endpoint, 5));
  bool refused = false;
  bool unreachableSaid = false;
  std::int64_t seq = 0;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    if (Token(l).empty()) {
      if (!Join(l, *client, &refused)) {
        if (!Sleep(l, std::chrono::milliseconds(refused ? 30000 : 1000))) return;
        continue;
      }
      l.wake.notify_all();  // the sender waits for the token
    }
    next += StateEvery;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    {
      std::unique_lock lock(l.mutex);
      if (l.wake.wait_until(lock, next, [&] { return l.stopping; })) return;
    }
    Snapshot s;
    {
      std::lock_guard lock(l.mutex);
      s = l.latest;
    }
    if (!s.valid) continue;
    seq = std::max(seq + 1, NowMs());
    const json body{{"seq", seq},
                    {"x", s.x},
                    {"y", s.y},
                    {"z", s.z},
                    {"heading", s.heading},
                    {"height", s.height},
                    {"speed", s.speed},
                    {"mode", s.mode},
                    {"lesson", s.lesson},
                    {"checkpoint", s.checkpoint},
                    {"checkpoints", s.checkpoints},
                    {"lesson_title", s.lessonTitle},
                    {"paused", s.paused}};
    const auto res = client->Post("/api/state", {{"Authorization", "Bearer " + Token(l)}}, body.dump(),
                                  "application/json");
    if (!res) {
      if (!unreachableSaid)
        std::fprintf(stderr,
                     "Station %s cannot be reached; the flight goes on and its debrief waits to be sent\n",
                     l.config.url.c_str());
      unreachableSaid = true;
      if (!Sleep(l, std::chrono::milliseconds(1000))) return;
      continue;
    }
    if (unreachableSaid) std::fprintf(stderr, "Station %s is reached again\n", l.config.url.c_str());
    unreachableSaid = false;
    if (res->status == 401) {
      ForgetToken(l);  // the station no longer knows this learner: join again
      refused = false;
      continue;
    }
    if (res->status != 200) continue;
    const json answer = json::parse(res->body, nullptr, false);
    if (!answer.is_object() || !answer.contains("commands") || !answer["commands"].is_array()) continue;
    std::lock_guard lock(l.mutex);
    for (const json& c : answer["commands"])
      if (c.is_object() && c.contains("kind") && c["kind"].is_string())
        l.commands.push_back({c["kind"].get<std::string>(), c.value("text", std::string())});
  }
}

// Sends the queue's flights, oldest first; false when the station cannot take them now.
bool SendQueue(Link& l, httplib::Client& client) {
  for (const fs::path& path : QueuedFiles(QueueFolder(l))) {
    {
      std::lock_guard lock(l.mutex);
      if (l.stopping) return false;
    }
    QueuedFlight f;
    std::error_code ec;
    if (!DecodeQueuedFlight(ReadWhole(path), &f)) {
      std::fprintf(stderr, "Station queue: %s is damaged and is set aside\n", path.c_str());
      fs::rename(path, fs::path(path).replace_extension(".damaged"), ec);
      continue;
    }
    httplib::MultipartFormDataItems parts{{"meta", f.meta, "", "application/json"},
                                          {"recording", f.recording, "", "application/octet-stream"}};
    if (!f.picture.empty()) parts.push_back({"picture", f.picture, "", "image/png"});
    const auto res = client.Post("/api/flights", {{"Authorization", "Bearer " + Token(l)}}, parts);
    if (!res) return false;
    if (res->status == 200 || res->status == 409) {  // taken now, or taken before
      fs::remove(path, ec);
      continue;
    }
    if (res->status == 401) {
      ForgetToken(l);
      return false;
    }
    if (res->status >= 500 || res->status == 429) {
      std::fprintf(stderr, "Station %s cannot take a flight now (%d); it is sent again later\n",
                   l.config.url.c_str(), res->status);
      return false;
    }
    std::fprintf(stderr, "Station %s refused the flight %s (%d: %s); it is set aside\n", l.config.url.c_str(),
                 path.c_str(), res->status, res->body.substr(0, 200).c_str());
    fs::rename(path, fs::path(path).replace_extension(".refused"), ec);
  }
  return true;
}

void SenderThread(Link& l) {
  KnownClient client(l, &l.sendClient, MakeClient(l.endpoint, 30));
  auto pause = std::chrono::milliseconds(500);
  for (;;) {
    WriteInbox(l);
    if (!Token(l).empty()) {
      if (SendQueue(l, *client))
        pause = std::chrono::milliseconds(500);
      else
        pause = std::min(pause * 2, std::chrono::milliseconds(4000));
    }
    std::unique_lock lock(l.mutex);
    if (l.wake.wait_for(lock, pause, [&] { return l.stopping || !l.inbox.empty(); }) && l.stopping) break;
  }
  WriteInbox(l);
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

void AppendBlob(std::string* out, std::string_view blob) {
  const auto n = static_cast<std::uint64_t>(blob.size());
  for (int i = 0; i < 8; ++i) *out += static_cast<char>((n >> (8 * i)) & 0xff);
  out->append(blob);
}

bool TakeBlob(std::string_view* in, std::string* out) {
  if (in->size() < 8) return false;
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i)
    n |= static_cast<std::uint64_t>(static_cast<unsigned char>((*in)[i])) << (8 * i);
  in->remove_prefix(8);
  if (n > in->size()) return false;
  out->assign(in->substr(0, n));
  in->remove_prefix(n);
  return true;
}

// The snapshot of the aircraft and the lesson as they stand; the lesson's title only when asked
// (it is copied when the lesson changes).
Snapshot TakeSnapshot(bool withTitle) {
  Snapshot s;
  const cAP& ap = AP();
  s.valid = true;
  s.x = ap.position.x;
  s.y = ap.position.y;
  s.z = ap.position.z;
  double heading =
      std::atan2(static_cast<double>(ap.forward.x), static_cast<double>(ap.forward.z)) * 180.0 / M_PI;
  if (heading < 0) heading += 360.0;
  s.heading = std::clamp(heading, 0.0, 360.0);
  s.height = std::max(-1e5, (ap.position.y - Land().GetHeight(ap.position.x, ap.position.z)) * MetresPerUnit);
  const double v = std::sqrt(static_cast<double>(ap.velocity.x) * ap.velocity.x +
                             static_cast<double>(ap.velocity.y) * ap.velocity.y +
                             static_cast<double>(ap.velocity.z) * ap.velocity.z);
  s.speed = std::min(1e5, v * StepsPerSecond * MetresPerUnit);
  s.mode = play::Replaying() ? 4 : LessonMode;
  s.lesson = std::max(0, LessonIndex);
  s.checkpoint = std::max(0, CheckpointIndex);
  if (LessonIndex >= 0 && static_cast<std::size_t>(LessonIndex) < Lessons.size()) {
    s.checkpoints = std::max(0, Lessons[static_cast<std::size_t>(LessonIndex)].checkpointCount);
    if (withTitle) s.lessonTitle = Lessons[static_cast<std::size_t>(LessonIndex)].title;
  }
  s.paused = play::PlayPaused();
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z) || !std::isfinite(s.height) ||
      !std::isfinite(s.speed))
    s.valid = false;
  return s;
}

// A stamp that changes with every debrief composed (taken every frame, so it allocates nothing).
std::size_t DebriefStamp() {
  const debrief::Picture& p = debrief::LastPicture();
  const flightlog::FlightLog& f = debrief::DebriefedFlight();
  std::size_t h = std::hash<std::string>{}(p.pngPath);
  for (const std::size_t v :
       {std::hash<std::string>{}(p.texts.status), std::hash<std::string>{}(p.texts.title),
        static_cast<std::size_t>(f.Steps()), static_cast<std::size_t>(f.TrackCount()), p.pixels.size()})
    h = h * 1099511628211ull ^ v;
  return h;
}

// What the debrief just composed says of its flight.
json DebriefFigures() {
  const flightlog::FlightLog& log = debrief::DebriefedFlight();
  const debrief::Picture& p = debrief::LastPicture();
  json track = json::array();
  for (int i = 0; i < log.TrackCount(); ++i) {
    const auto& pt = log.Track(i);
    track.push_back({std::round(pt.x * 10) / 10, std::round(pt.z * 10) / 10});
  }
  int score = -1;
  if (!p.texts.score.empty() && p.texts.score.size() <= 3 &&
      p.texts.score.find_first_not_of("0123456789") == std::string::npos)
    score = std::min(100, std::stoi(p.texts.score));
  return {{"lesson_title", log.Title().substr(0, 300)},
          {"score", score},
          {"outcome", p.texts.status.substr(0, 600)},
          {"figures", debrief::FiguresText(log, p.texts).substr(0, 16000)},
          {"track", std::move(track)}};
}

// A stamp that changes with every flight recorded.
std::size_t FlightStamp() {
  const auto& record = play::LastFlight();
  if (!record) return 0;
  std::size_t h = 1469598103934665603ull;
  for (const auto v : {static_cast<std::size_t>(record->startedAt), static_cast<std::size_t>(record->steps),
                       static_cast<std::size_t>(record->mode), static_cast<std::size_t>(record->lesson)})
    h = h * 1099511628211ull ^ v;
  return h | 1;
}

// The flight just recorded, for the queue, with the debrief made during it when there was one.
Pending FlightPackage(const play::Recording& record, const std::optional<json>& debriefed,
                      const std::string& picturePath) {
  json meta = debriefed ? *debriefed
                        : json{{"score", -1}, {"outcome", ""}, {"figures", ""}, {"track", json::array()}};
  if (!debriefed) {
    const bool lesson = record.lesson >= 0 && static_cast<std::size_t>(record.lesson) < Lessons.size();
    meta["lesson_title"] = record.mode == FreeFlight || !lesson
                               ? std::string()
                               : Lessons[static_cast<std::size_t>(record.lesson)].title.substr(0, 300);
  }
  meta["uid"] = RandomHex(16);
  meta["mode"] = record.mode;
  meta["lesson"] = std::max(0, record.lesson);
  meta["seconds"] = static_cast<double>(record.steps) / StepsPerSecond;
  Pending f;
  f.meta = meta.dump(-1, ' ', false, json::error_handler_t::replace);
  f.recording = play::EncodeFlight(record);
  f.picturePath = debriefed ? picturePath : std::string();
  return f;
}

}  // namespace

std::optional<Endpoint> ParseStationUrl(std::string_view url, std::string* why) {
  Endpoint e;
  if (url.rfind("http://", 0) == 0) {
    url.remove_prefix(7);
  } else if (url.rfind("https://", 0) == 0) {
    e.tls = true;
    url.remove_prefix(8);
  } else {
    *why = "a station is an address such as http://192.168.1.10:8470";
    return std::nullopt;
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string_view host = url, port;
  if (!url.empty() && url.front() == '[') {
    const auto close = url.find(']');
    if (close == std::string_view::npos) {
      *why = "the station's address has an unclosed [";
      return std::nullopt;
    }
    host = url.substr(1, close - 1);
    if (close + 1 < url.size()) {
      if (url[close + 1] != ':') {
        *why = "the station's address has something after its host";
        return std::nullopt;
      }
      port = url.substr(close + 2);
    }
  } else if (const auto colon = url.rfind(':'); colon != std::string_view::npos) {
    host = url.substr(0, colon);
    port = url.substr(colon + 1);
  }
  if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) {
    *why = "the station's address has no host, or has a path";
    return std::nullopt;
  }
  e.host = std::string(host);
  e.port = e.tls ? 443 : 80;
  if (!port.empty()) {
    int n = 0;
    for (const char c : port) {
      if (c < '0' || c > '9' || n > 65535) {
        *why = "the station's port is not a number from 1 to 65535";
        return std::nullopt;
      }
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) {
      *why = "the station's port is not a number from 1 to 65535";
      return std::nullopt;
    }
    e.port = n;
  }
  return e;
}

fs::path LinkFolder(const Config& config) {
  char name[32];
  std::snprintf(name, sizeof name, "station-%016llx",
                static_cast<unsigned long long>(Fnv1a(config.url + "\n" + config.learner)));
  return UserDataFolder() / name;
}

std::string EncodeQueuedFlight(const QueuedFlight& f) {
  std::string out = QueueMagic;
  AppendBlob(&out, f.meta);
  AppendBlob(&out, f.recording);
  AppendBlob(&out, f.picture);
  return out;
}

bool DecodeQueuedFlight(std::string_view bytes, QueuedFlight* out) {
  if (bytes.substr(0, 8) != QueueMagic) return false;
  bytes.remove_prefix(8);
  QueuedFlight f;
  if (!TakeBlob(&bytes, &f.meta) || !TakeBlob(&bytes, &f.recording) || !TakeBlob(&bytes, &f.picture) ||
      !bytes.empty())
    return false;
  *out = std::move(f);
  return true;
}

void Start(const Config& config) {
  if (g_link) return;
  if (config.url.empty()) {
    if (!config.learner.empty() || !config.classCode.empty())
      std::fprintf(stderr, "Station: learner and class_code are set but no station; this run flies alone\n");
    return;
  }
  if (config.learner.empty() || config.classCode.empty()) {
    std::fprintf(stderr, "Station %s: the settings name no %s; this run flies alone\n", config.url.c_str(),
                 config.learner.empty() ? "learner" : "class_code");
    return;
  }
  std::string why;
  const auto endpoint = ParseStationUrl(config.url, &why);
  if (!endpoint) {
    std::fprintf(stderr, "Station \"%s\": %s; this run flies alone\n", config.url.c_str(), why.c_str());
    return;
  }
  auto l = std::make_unique<Link>();
  l->config = config;
  l->endpoint = *endpoint;
  l->folder = LinkFolder(config);
  l->token = ReadWhole(TokenPath(*l));
  if (l->token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
      std::string::npos)
    l->token.clear();
  Link& ref = *l;
  g_link = std::move(l);
  ref.live = std::thread([&ref] { LiveThread(ref); });
  ref.sender = std::thread([&ref] { SenderThread(ref); });
}

void Stop() {
  if (!g_link) return;
  {
    std::lock_guard lock(g_link->mutex);
    g_link->stopping = true;
    for (httplib::Client* c : {g_link->liveClient, g_link->sendClient})
      if (c) c->stop();
  }
  g_link->wake.notify_all();
  if (g_link->live.joinable()) g_link->live.join();
  if (g_link->sender.joinable()) g_link->sender.join();
  ReleaseMessage();
  g_link.reset();
}

bool Running() { return g_link != nullptr; }

void QueueFlightForTests(const std::string& meta, const std::string& recording,
                         const std::string& picturePath) {
  if (!g_link) return;
  {
    std::lock_guard lock(g_link->mutex);
    g_link->inbox.push_back({meta, recording, picturePath});
  }
  g_link->wake.notify_all();
}

std::size_t QueuedFlights() { return g_link ? QueuedFiles(QueueFolder(*g_link)).size() : 0; }

void FrameTurn() {
  if (!g_link) return;
  Link& l = *g_link;
  std::vector<Command> commands;
  {
    std::lock_guard lock(l.mutex);
    // The title is copied only when the lesson changes, so that a frame allocates nothing here.
    const bool newLesson = !l.latest.valid || l.latest.lesson != LessonIndex;
    Snapshot s = TakeSnapshot(newLesson);
    if (!newLesson) s.lessonTitle.swap(l.latest.lessonTitle);
    l.latest = std::move(s);
    if (!l.commands.empty()) commands.swap(l.commands);
  }
  // A debrief composed since the last frame waits for its flight's recording; a recording just
  // finished goes to the queue with it.
  if (debrief::DebriefsEnabled() && !play::Replaying()) {
    const std::size_t key = DebriefStamp();
    if (!l.lastDebriefKnown || key != l.lastDebrief) {
      if (l.lastDebriefKnown) {
        l.debriefed = DebriefFigures();
        l.debriefPicture = debrief::LastPicture().pngPath;
      }
      l.lastDebrief = key;
      l.lastDebriefKnown = true;
    }
    const std::size_t flight = FlightStamp();
    if (!l.lastFlightKnown || flight != l.lastFlight) {
      if (l.lastFlightKnown && play::LastFlight()) {
        Pending f = FlightPackage(*play::LastFlight(), l.debriefed, l.debriefPicture);
        l.debriefed.reset();
        {
          std::lock_guard lock(l.mutex);
          l.inbox.push_back(std::move(f));
        }
        l.wake.notify_all();
      }
      l.lastFlight = flight;
      l.lastFlightKnown = true;
    }
  }
  for (const Command& c : commands) {
    if (c.kind == "message") {
      ShowMessageFromTeacher(c.text);
    } else if (c.kind == "pause" || c.kind == "resume") {
      // A pause holds a flight or a replay; on a panel there is nothing to hold.
      if (play::Replaying() || LessonMode == Flight || LessonMode == FreeFlight)
        play::SetPaused(c.kind == "pause");
    }
  }
}

}  // namespace stationlink
