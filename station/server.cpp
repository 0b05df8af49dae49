#include "station/server.h"

#include <httplib.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <sstream>

#include "station/auth.h"
#include "station/land_map.h"
#include "station/requests.h"

namespace station {

using nlohmann::json;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Hub::Publish(const std::string& event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    if (events_.size() > Kept) events_.pop_front();
    ++last_;
  }
  changed_.notify_all();
}

std::vector<std::string> Hub::Wait(std::uint64_t* after, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return stopped_ || last_ > *after; });
  std::vector<std::string> out;
  if (stopped_ || last_ <= *after) return out;
  const std::uint64_t first = last_ - events_.size() + 1;  // the number of events_.front()
  const std::uint64_t from = std::max(*after + 1, first);
  for (std::uint64_t n = from; n <= last_; ++n) out.push_back(events_[n - first]);
  *after = last_;
  return out;
}

std::uint64_t Hub::Last() {
  std::lock_guard lock(mutex_);
  return last_;
}

void Hub::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

namespace {

constexpr const char* SessionCookie = "korvel_session";
constexpr std::int64_t SessionMs = 12LL * 3600 * 1000;
constexpr std::int64_t TrackMs = 5LL * 60 * 1000;  // the track the map shows: the last five minutes
constexpr std::size_t TrackPoints = 1200;

// An Argon2id check takes 64 MiB for a tenth of a second: a class joining at once takes its turn,
// four at a time, rather than the memory of all of them together.
bool SecretMatchesInTurn(std::string_view secret, const std::string& hash) {
  static std::counting_semaphore<4> turns(4);
  turns.acquire();
  const bool same = SecretMatches(secret, hash);
  turns.release();
  return same;
}

void Fail(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(json{{"error", why}}.dump(), "application/json");
}

void Reply(httplib::Response& res, const json& body) {
  res.status = 200;
  res.set_content(body.dump(), "application/json");
}

bool IsJson(const httplib::Request& req) {
  return req.get_header_value("Content-Type").rfind("application/json", 0) == 0;
}

std::string CookieValue(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t at = 0;
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
    const std::size_t end = std::min(header.find(';', at), header.size());
    const std::string_view pair(header.data() + at, end - at);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    at = end + 1;
  }
  return {};
}

std::string BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  if (header.rfind("Bearer ", 0) != 0) return {};
  std::string token = header.substr(7);
  if (token.size() < 20 || token.size() > 128 ||
      token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
          std::string::npos)
    return {};
  return token;
}

json StateJson(const Learner& learner, const LiveState& s) {
  return {{"learner", learner.id},
          {"name", learner.name},
          {"seq", s.seq},
          {"t", s.atMs},
          {"x", std::round(s.x * 100) / 100},
          {"y", std::round(s.y * 100) / 100},
          {"z", std::round(s.z * 100) / 100},
          {"heading", std::round(s.heading * 10) / 10},
          {"height", std::round(s.height * 10) / 10},
          {"speed", std::round(s.speed * 10) / 10},
          {"mode", s.mode},
          {"lesson", s.lesson},
          {"checkpoint", s.checkpoint},
          {"checkpoints", s.checkpoints},
          {"lesson_title", s.lessonTitle},
          {"paused", s.paused}};
}

json FlightJson(const FlightSummary& f) {
  json track = json::parse(f.trackJson.empty() ? "[]" : f.trackJson, nullptr, false);
  if (track.is_discarded()) track = json::array();
  return {{"id", f.id},           {"learner", f.learner},        {"received", f.receivedMs},
          {"mode", f.mode},       {"lesson", f.lesson},          {"lesson_title", f.lessonTitle},
          {"score", f.score},     {"seconds", f.seconds},        {"outcome", f.outcome},
          {"figures", f.figures}, {"has_picture", f.hasPicture}, {"track", std::move(track)}};
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page's files, by the only names that are served; nothing is looked up from a request's path.
struct WebFile {
  const char* name;
  const char* type;
  bool forTeacher;  // false: served before signing in (the sign-in page and its parts)
};
constexpr WebFile WebFiles[] = {
    {"index.html", "text/html; charset=utf-8", true},   {"login.html", "text/html; charset=utf-8", false},
    {"app.js", "text/javascript; charset=utf-8", true}, {"login.js", "text/javascript; charset=utf-8", false},
    {"style.css", "text/css; charset=utf-8", false},
};

}  // namespace

Station::Station(Storage& storage, ServerOptions options) : storage_(storage), options_(std::move(options)) {
  secure_ = !options_.certificate.empty() && !options_.key.empty();
  if (secure_)
    server_ = std::make_unique<httplib::SSLServer>(options_.certificate.c_str(), options_.key.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  for (const WebFile& f : WebFiles) {
    const std::string path = options_.webFolder + "/" + f.name;
    std::string text = ReadWhole(path);
    if (text.empty())
      std::cerr << "korvel-station: cannot read the page's file " << path << "; it is not served\n";
    else
      web_[f.name] = std::move(text);
  }
  if (!options_.landImage.empty()) {
    std::string why;
    map_ = MakeLandMap(options_.landImage, &why);
    if (map_.empty()) std::cerr << "korvel-station: " << why << "; the page shows no map\n";
  }
  storage_.WatchOthers([this](const std::string& what, std::int64_t learnerId) {
    const auto learner = storage_.LearnerById(learnerId);
    if (!learner) return;
    if (what == "state") {
      if (const auto s = storage_.LastState(learnerId)) PublishState(*learner, *s);
    } else if (what == "flight") {
      hub_.Publish(json{{"type", "flight"}, {"learner", learnerId}}.dump());
    } else if (what == "learner") {
      hub_.Publish(json{{"type", "learner"}, {"learner", learnerId}, {"name", learner->name}}.dump());
    }
  });
  Routes();
}

Station::~Station() { Stop(); }

bool Station::Bind(std::string* why) {
  if (!server_->is_valid()) {
    *why = "the certificate or key cannot be used (" + options_.certificate + ", " + options_.key + ")";
    return false;
  }
  const int threads = std::max(4, options_.threads);
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  server_->set_payload_max_length(MaxUploadBody);
  // A learner's program keeps its connection and sends on it four times a second: it keeps it
  // for good (each held connection is one of the threads).
  server_->set_keep_alive_max_count(1000000);
  server_->set_keep_alive_timeout(30);
  server_->set_read_timeout(10, 0);
  server_->set_write_timeout(10, 0);
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
    if (port_ < 0) {
      *why = "cannot listen on " + options_.host;
      return false;
    }
  } else {
    if (!server_->bind_to_port(options_.host, options_.port)) {
      *why = "cannot listen on " + options_.host + " port " + std::to_string(options_.port) +
             " (taken, or not an address of this machine)";
      return false;
    }
    port_ = options_.port;
  }
  return true;
}

void Station::Run() { server_->listen_after_bind(); }

void Station::Stop() {
  stopping_ = true;
  hub_.Stop();
  if (server_) server_->stop();
}

void Station::PublishState(const Learner& learner, const LiveState& state) {
  json event = StateJson(learner, state);
  event["type"] = "state";
  hub_.Publish(event.dump());
}

void Station::Routes() {
  auto& s = *server_;
  s.set_default_headers(
      {{"X-Content-Type-Options", "nosniff"},
       {"X-Frame-Options", "DENY"},
       {"Referrer-Policy", "no-referrer"},
       {"Cache-Control", "no-store"},
       {"Content-Security-Policy",
        "default-src 'self'; img-src 'self' data: blob:; style-src 'self'; script-src 'self'; "
        "frame-ancestors 'none'"}});
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(std::move(ep));
    } catch (const StorageError& e) {
      std::cerr << "korvel-station: " << e.what() << "\n";
      Fail(res, 507, std::string("the station cannot store this now (") + e.what() + "); nothing was stored");
    } catch (const std::exception& e) {
      std::cerr << "korvel-station: " << e.what() << "\n";
      Fail(res, 500, "the station failed on this request; nothing was stored");
    } catch (...) {
      Fail(res, 500, "the station failed on this request; nothing was stored");
    }
  });
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413)
      Fail(res, 413, "the request is larger than the station takes");
    else if (res.status == 404)
      Fail(res, 404, "there is nothing here");
    else if (res.status >= 400)
      Fail(res, res.status, "the request was refused");
  });

  // Who is asking: a signed-in teacher (for a change, also with the session's CSRF token), or a
  // learner by token. Each answers the request itself when the answer is no.
  const auto teacher = [this](const httplib::Request& req, httplib::Response& res, bool change) {
    if (!BearerToken(req).empty() || req.has_header("Authorization")) {
      Fail(res, 403, "a learner's token does not open the teacher's pages");
      return false;
    }
    const std::string id = CookieValue(req, SessionCookie);
    std::string csrf;
    {
      std::lock_guard lock(sessionsMutex_);
      const auto it = id.empty() ? sessions_.end() : sessions_.find(id);
      if (it == sessions_.end() || it->second.expiresMs < NowMs()) {
        if (it != sessions_.end()) sessions_.erase(it);
        Fail(res, 401, "sign in first");
        return false;
      }
      csrf = it->second.csrf;
    }
    if (change) {
      if (!IsJson(req)) {
        Fail(res, 415, "a change is sent as application/json");
        return false;
      }
      if (!SameSecret(req.get_header_value("X-CSRF-Token"), csrf)) {
        Fail(res, 403, "the request does not carry this session's CSRF token");
        return false;
      }
    }
    return true;
  };
  const auto learner = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<Learner> {
    const std::string token = BearerToken(req);
    if (token.empty()) {
      Fail(res, 401, "a learner's request carries its token");
      return std::nullopt;
    }
    auto who = storage_.LearnerByTokenHash(TokenHash(token));
    if (!who) Fail(res, 401, "this token is not a learner's of this class");
    return who;
  };
  const auto learnerIdIn = [this](const httplib::Request& req,
                                  httplib::Response& res) -> std::optional<Learner> {
    const std::string& text = req.matches[1];
    if (text.size() > 15) {
      Fail(res, 404, "no such learner");
      return std::nullopt;
    }
    auto who = storage_.LearnerById(std::stoll(text));
    if (!who) Fail(res, 404, "no such learner");
    return who;
  };
  const auto serve = [this](httplib::Response& res, const char* name) {
    const auto it = web_.find(name);
    if (it == web_.end()) {
      Fail(res, 404, std::string("the page's file ") + name + " is missing on the station");
      return;
    }
    for (const WebFile& f : WebFiles)
      if (it->first == f.name) res.set_content(it->second, f.type);
  };

  // ---- the page
  s.Get("/", [=, this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = CookieValue(req, SessionCookie);
    bool signedIn = false;
    {
      std::lock_guard lock(sessionsMutex_);
      const auto it = sessions_.find(id);
      signedIn = !id.empty() && it != sessions_.end() && it->second.expiresMs >= NowMs();
    }
    serve(res, signedIn && BearerToken(req).empty() ? "index.html" : "login.html");
  });
  for (const WebFile& f : WebFiles) {
    if (std::string_view(f.name) == "index.html" || std::string_view(f.name) == "login.html") continue;
    const bool forTeacher = f.forTeacher;
    const char* name = f.name;
    s.Get(std::string("/") + name, [=](const httplib::Request& req, httplib::Response& res) {
      if (forTeacher && !teacher(req, res, false)) return;
      serve(res, name);
    });
  }
  s.Get("/api/map.png", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, false)) return;
    if (map_.empty()) return Fail(res, 404, "the station has no map of the land");
    res.set_header("Cache-Control", "private, max-age=3600");
    res.set_content(map_, "image/png");
  });

  // ---- the teacher
  s.Post("/api/login", [this](const httplib::Request& req, httplib::Response& res) {
    if (!IsJson(req)) return Fail(res, 415, "sign in with application/json");
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != (secure_ ? "https://" : "http://") + req.get_header_value("Host"))
      return Fail(res, 403, "sign in from the station's own page");
    const auto password = ParseLogin(req.body);
    if (!password) return Fail(res, 400, password.why);
    const auto hash = storage_.Setting("teacher_password");
    if (!hash) return Fail(res, 403, "no password is set: run korvel-station --set-password first");
    if (!SecretMatchesInTurn(*password.value, *hash)) return Fail(res, 403, "wrong password");
    const std::string id = RandomToken();
    const std::string csrf = RandomToken();
    {
      std::lock_guard lock(sessionsMutex_);
      const std::int64_t now = NowMs();
      std::erase_if(sessions_, [now](const auto& kv) { return kv.second.expiresMs < now; });
      sessions_[id] = {csrf, now + SessionMs};
    }
    res.set_header("Set-Cookie", std::string(SessionCookie) + "=" + id +
                                     "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                     std::to_string(SessionMs / 1000) + (secure_ ? "; Secure" : ""));
    Reply(res, {{"csrf", csrf}});
  });
  s.Post("/api/logout", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, true)) return;
    {
      std::lock_guard lock(sessionsMutex_);
      sessions_.erase(CookieValue(req, SessionCookie));
    }
    res.set_header("Set-Cookie",
                   std::string(SessionCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
    Reply(res, {{"signed_out", true}});
  });
  s.Get("/api/session", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, false)) return;
    std::lock_guard lock(sessionsMutex_);
    Reply(res, {{"csrf", sessions_[CookieValue(req, SessionCookie)].csrf}});
  });
  s.Get("/api/class", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, false)) return;
    json out = json::array();
    const std::int64_t now = NowMs();
    for (const Learner& l : storage_.Learners()) {
      json row{{"id", l.id}, {"name", l.name}};
      const auto last = storage_.LastState(l.id);
      row["state"] = last ? StateJson(l, *last) : json(nullptr);
      row["online"] = last && now - last->atMs < 3000;
      json track = json::array();
      for (const LiveState& p : storage_.Track(l.id, now - TrackMs, TrackPoints))
        track.push_back({std::round(p.x * 10) / 10, std::round(p.z * 10) / 10, p.atMs});
      row["track"] = std::move(track);
      json best = json::array();
      for (const BestScore& b : storage_.BestScores(l.id))
        best.push_back({{"lesson_title", b.lessonTitle}, {"score", b.score}});
      row["best"] = std::move(best);
      row["flights"] = storage_.Flights(l.id).size();
      out.push_back(std::move(row));
    }
    Reply(res, {{"learners", std::move(out)}, {"now", now}, {"live", hub_.Last()}});
  });
  s.Get(R"(/api/learners/(\d+)/flights)", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, false)) return;
    const auto who = learnerIdIn(req, res);
    if (!who) return;
    json out = json::array();
    for (const FlightSummary& f : storage_.Flights(who->id)) out.push_back(FlightJson(f));
    Reply(res, {{"learner", who->id}, {"name", who->name}, {"flights", std::move(out)}});
  });
  s.Get(R"(/api/flights/(\d+)/(picture\.png|recording\.kfr))",
        [=, this](const httplib::Request& req, httplib::Response& res) {
          if (!teacher(req, res, false)) return;
          const std::string& text = req.matches[1];
          const auto flight = text.size() > 15 ? std::nullopt : storage_.Flight(std::stoll(text));
          if (!flight) return Fail(res, 404, "no such flight");
          const bool picture = req.matches[2] == "picture.png";
          const auto bytes =
              storage_.FlightBytes(flight->id, picture ? FlightFile::Picture : FlightFile::Recording);
          if (!bytes) return Fail(res, 404, "this flight has no debrief picture");
          if (!picture)
            res.set_header("Content-Disposition",
                           "attachment; filename=\"flight-" + std::to_string(flight->id) + ".kfr\"");
          res.set_content(*bytes, picture ? "image/png" : "application/octet-stream");
        });
  s.Post(R"(/api/learners/(\d+)/message)", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, true)) return;
    const auto who = learnerIdIn(req, res);
    if (!who) return;
    const auto text = ParseMessage(req.body);
    if (!text) return Fail(res, 400, text.why);
    storage_.AddCommand(who->id, "message", *text.value);
    Reply(res, {{"queued", true}});
  });
  s.Post(R"(/api/learners/(\d+)/pause)", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, true)) return;
    const auto who = learnerIdIn(req, res);
    if (!who) return;
    const auto paused = ParsePause(req.body);
    if (!paused) return Fail(res, 400, paused.why);
    storage_.AddCommand(who->id, *paused.value ? "pause" : "resume", "");
    Reply(res, {{"queued", true}});
  });
  s.Get("/api/live", [=, this](const httplib::Request& req, httplib::Response& res) {
    if (!teacher(req, res, false)) return;
    auto after = std::make_shared<std::uint64_t>(hub_.Last());
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream", [this, after](std::size_t, httplib::DataSink& sink) {
          if (stopping_) return false;
          const auto events = hub_.Wait(after.get(), std::chrono::milliseconds(15000));
          if (stopping_ || !sink.is_writable()) return false;
          std::string text;
          if (events.empty()) text = ": still here\n\n";
          for (const std::string& e : events) text += "data: " + e + "\n\n";
          return sink.write(text.data(), text.size());
        });
  });

  // ---- the learners
  s.Post("/api/join", [this](const httplib::Request& req, httplib::Response& res) {
    if (!IsJson(req)) return Fail(res, 415, "join with application/json");
    const auto join = ParseJoin(req.body);
    if (!join) return Fail(res, 400, join.why);
    const auto code = storage_.Setting("class_code");
    if (!code)
      return Fail(res, 403, "the class has no code yet: the teacher runs korvel-station --set-class-code");
    if (!SecretMatchesInTurn(join.value->classCode, *code)) return Fail(res, 403, "wrong class code");
    const std::string token = RandomToken();
    const auto id = storage_.AddLearner(join.value->name, TokenHash(token), NowMs());
    if (!id) return Fail(res, 409, "a learner of this name has joined the class already");
    hub_.Publish(json{{"type", "learner"}, {"learner", *id}, {"name", join.value->name}}.dump());
    Reply(res, {{"learner", *id}, {"token", token}});
  });
  s.Post("/api/state", [=, this](const httplib::Request& req, httplib::Response& res) {
    const auto who = learner(req, res);
    if (!who) return;
    if (!IsJson(req)) return Fail(res, 415, "a state is sent as application/json");
    auto state = ParseState(req.body);
    if (!state) return Fail(res, 400, state.why);
    state.value->learner = who->id;
    state.value->atMs = NowMs();
    if (!storage_.AddState(*state.value))
      return Fail(res, 409, "this state is not newer than the last one received (a replayed request)");
    PublishState(*who, *state.value);
    json commands = json::array();
    for (const Command& c : storage_.TakeCommands(who->id))
      commands.push_back({{"kind", c.kind}, {"text", c.text}});
    Reply(res, {{"commands", std::move(commands)}});
  });
  s.Post("/api/flights", [=, this](const httplib::Request& req, httplib::Response& res) {
    const auto who = learner(req, res);
    if (!who) return;
    if (!req.is_multipart_form_data()) return Fail(res, 415, "a flight is sent as multipart/form-data");
    for (const auto& [name, part] : req.files)
      if (name != "meta" && name != "recording" && name != "picture")
        return Fail(res, 400, "a flight has no part named \"" + name.substr(0, 40) + "\"");
    if (req.files.count("meta") != 1 || req.files.count("recording") != 1 || req.files.count("picture") > 1)
      return Fail(res, 400, "a flight is one meta, one recording and at most one picture");
    auto flight = ParseFlightMeta(req.get_file_value("meta").content);
    if (!flight) return Fail(res, 400, flight.why);
    NewFlight& f = *flight.value;
    f.recording = req.get_file_value("recording").content;
    if (const std::string why = RecordingProblem(f.recording); !why.empty()) return Fail(res, 400, why);
    if (req.has_file("picture")) {
      f.picture = req.get_file_value("picture").content;
      if (const std::string why = PictureProblem(f.picture); !why.empty()) return Fail(res, 400, why);
    }
    f.learner = who->id;
    f.receivedMs = NowMs();
    const auto added = storage_.AddFlight(f);
    if (!added.stored) {
      res.status = 409;
      res.set_content(
          json{{"error", "this flight was received before; it is kept once"}, {"flight", added.id}}.dump(),
          "application/json");
      return;
    }
    hub_.Publish(json{{"type", "flight"}, {"learner", who->id}, {"flight", added.id}}.dump());
    Reply(res, {{"flight", added.id}, {"stored", true}});
  });
}

}  // namespace station
