// The PostgreSQL store, for a school whose stations share one database: one connection behind a
// mutex for the requests, a second one that LISTENs for what the other stations write (each write
// NOTIFYs the channel korvel_station in its own transaction, so the note goes out with the commit).
// A commit is durable when PostgreSQL answers it (synchronous_commit, as PostgreSQL has it by
// default).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <type_traits>
#include <vector>

#include "station/storage.h"

namespace station {
namespace {

constexpr const char* Channel = "korvel_station";

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS learners (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE,
  joined_ms BIGINT NOT NULL, last_seq BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS states (
  id BIGSERIAL PRIMARY KEY, learner BIGINT NOT NULL REFERENCES learners(id), seq BIGINT NOT NULL,
  at_ms BIGINT NOT NULL, x DOUBLE PRECISION, y DOUBLE PRECISION, z DOUBLE PRECISION,
  heading DOUBLE PRECISION, height DOUBLE PRECISION, speed DOUBLE PRECISION, mode INTEGER, lesson INTEGER,
  checkpoint INTEGER, checkpoints INTEGER, lesson_title TEXT, paused BOOLEAN);
CREATE INDEX IF NOT EXISTS states_by_learner ON states (learner, seq);
CREATE TABLE IF NOT EXISTS flights (
  id BIGSERIAL PRIMARY KEY, learner BIGINT NOT NULL REFERENCES learners(id), uid TEXT NOT NULL,
  received_ms BIGINT NOT NULL, mode INTEGER, lesson INTEGER, lesson_title TEXT, score INTEGER,
  seconds DOUBLE PRECISION, outcome TEXT, figures TEXT, track TEXT, recording BYTEA NOT NULL, picture BYTEA,
  UNIQUE (learner, uid));
CREATE TABLE IF NOT EXISTS commands (
  id BIGSERIAL PRIMARY KEY, learner BIGINT NOT NULL REFERENCES learners(id), kind TEXT NOT NULL,
  text TEXT NOT NULL);
)sql";

constexpr const char* StateColumns =
    "learner, seq, at_ms, x, y, z, heading, height, speed, mode, lesson, checkpoint, checkpoints, "
    "lesson_title, "
    "paused";
constexpr const char* FlightColumns =
    "id, learner, uid, received_ms, mode, lesson, lesson_title, score, seconds, outcome, figures, track, "
    "picture IS NOT NULL";

LiveState ReadState(const pqxx::row& r) {
  LiveState s;
  s.learner = r[0].as<std::int64_t>();
  s.seq = r[1].as<std::int64_t>();
  s.atMs = r[2].as<std::int64_t>();
  s.x = r[3].as<double>();
  s.y = r[4].as<double>();
  s.z = r[5].as<double>();
  s.heading = r[6].as<double>();
  s.height = r[7].as<double>();
  s.speed = r[8].as<double>();
  s.mode = r[9].as<std::int32_t>();
  s.lesson = r[10].as<std::int32_t>();
  s.checkpoint = r[11].as<std::int32_t>();
  s.checkpoints = r[12].as<std::int32_t>();
  s.lessonTitle = r[13].as<std::string>();
  s.paused = r[14].as<bool>();
  return s;
}

FlightSummary ReadFlight(const pqxx::row& r) {
  FlightSummary f;
  f.id = r[0].as<std::int64_t>();
  f.learner = r[1].as<std::int64_t>();
  f.uid = r[2].as<std::string>();
  f.receivedMs = r[3].as<std::int64_t>();
  f.mode = r[4].as<std::int32_t>();
  f.lesson = r[5].as<std::int32_t>();
  f.lessonTitle = r[6].as<std::string>();
  f.score = r[7].as<std::int32_t>();
  f.seconds = r[8].as<double>();
  f.outcome = r[9].as<std::string>();
  f.figures = r[10].as<std::string>();
  f.trackJson = r[11].as<std::string>();
  f.hasPicture = r[12].as<bool>();
  return f;
}

class Receiver final : public pqxx::notification_receiver {
 public:
  Receiver(pqxx::connection& c, int ownBackend,
           std::function<void(const std::string&, std::int64_t)> onChange)
      : pqxx::notification_receiver(c, Channel), ownBackend_(ownBackend), onChange_(std::move(onChange)) {}
  void operator()(const std::string& payload, int backend) override {
    if (backend == ownBackend_) return;  // this station's own write, published already
    const auto colon = payload.find(':');
    if (colon == std::string::npos) return;
    try {
      onChange_(payload.substr(0, colon), std::stoll(payload.substr(colon + 1)));
    } catch (const std::exception&) {
    }
  }

 private:
  int ownBackend_;
  std::function<void(const std::string&, std::int64_t)> onChange_;
};

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(const std::string& uri) : uri_(uri) {
    try {
      db_ = std::make_unique<pqxx::connection>(uri);
      pqxx::work w(*db_);
      w.exec("SELECT pg_advisory_xact_lock(4711)");  // two stations starting at once make the tables once
      w.exec(Schema);
      w.commit();
    } catch (const std::exception& e) {
      throw StorageError("cannot open the PostgreSQL database: " + std::string(e.what()));
    }
  }
  ~PostgresStorage() override {
    listening_ = false;
    if (listener_.joinable()) listener_.join();
  }
  PostgresStorage(const PostgresStorage&) = delete;
  PostgresStorage& operator=(const PostgresStorage&) = delete;

  std::optional<std::string> Setting(const std::string& name) override {
    return Run([&](pqxx::work& w) -> std::optional<std::string> {
      const auto r = w.exec_params("SELECT value FROM settings WHERE name = $1", name);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<std::string>();
    });
  }

  void SetSetting(const std::string& name, const std::string& value) override {
    Run([&](pqxx::work& w) {
      w.exec_params(
          "INSERT INTO settings (name, value) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET value = "
          "excluded.value",
          name, value);
      return 0;
    });
  }

  std::optional<std::int64_t> AddLearner(const std::string& name, const std::string& tokenHash,
                                         std::int64_t nowMs) override {
    return Run([&](pqxx::work& w) -> std::optional<std::int64_t> {
      const auto r = w.exec_params(
          "INSERT INTO learners (name, token_hash, joined_ms) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING "
          "RETURNING id",
          name, tokenHash, nowMs);
      if (r.empty()) return std::nullopt;
      const auto id = r[0][0].as<std::int64_t>();
      Notify(w, "learner", id);
      return id;
    });
  }

  std::optional<Learner> LearnerByTokenHash(const std::string& tokenHash) override {
    return OneLearner("SELECT id, name, joined_ms FROM learners WHERE token_hash = $1", tokenHash);
  }
  std::optional<Learner> LearnerById(std::int64_t id) override {
    return OneLearner("SELECT id, name, joined_ms FROM learners WHERE id = $1", id);
  }

  std::vector<Learner> Learners() override {
    return Run([&](pqxx::work& w) {
      std::vector<Learner> out;
      for (const auto& r : w.exec("SELECT id, name, joined_ms FROM learners ORDER BY id"))
        out.push_back({r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<std::int64_t>()});
      return out;
    });
  }

  // As on SQLite, the states that arrive while one commit is being made go together in the next,
  // each still answered only once it is committed.
  bool AddState(const LiveState& s) override {
    PendingState me{&s};
    std::unique_lock lock(groupMutex_);
    group_.push_back(&me);
    while (!me.done) {
      if (committing_) {
        groupDone_.wait(lock);
        continue;
      }
      committing_ = true;
      std::vector<PendingState*> batch;
      batch.swap(group_);
      lock.unlock();
      CommitStates(batch);
      lock.lock();
      for (PendingState* p : batch) p->done = true;
      committing_ = false;
      groupDone_.notify_all();
    }
    if (me.error) std::rethrow_exception(me.error);
    return me.stored;
  }

  std::optional<LiveState> LastState(std::int64_t learner) override {
    return Run([&](pqxx::work& w) -> std::optional<LiveState> {
      const auto r = w.exec_params(
          std::string("SELECT ") + StateColumns + " FROM states WHERE learner = $1 ORDER BY seq DESC LIMIT 1",
          learner);
      if (r.empty()) return std::nullopt;
      return ReadState(r[0]);
    });
  }

  std::vector<LiveState> Track(std::int64_t learner, std::int64_t sinceMs, std::size_t limit) override {
    return Run([&](pqxx::work& w) {
      std::vector<LiveState> out;
      const auto r =
          w.exec_params(std::string("SELECT * FROM (SELECT ") + StateColumns +
                            " FROM states WHERE learner = $1 AND at_ms >= $2 ORDER BY seq DESC LIMIT $3) "
                            "AS newest ORDER BY seq",
                        learner, sinceMs, static_cast<std::int64_t>(limit));
      for (const auto& row : r) out.push_back(ReadState(row));
      return out;
    });
  }

  std::int64_t StateCount() override { return Count("SELECT COUNT(*) FROM states"); }
  std::int64_t FlightCount() override { return Count("SELECT COUNT(*) FROM flights"); }

  Added AddFlight(const NewFlight& f) override {
    return Run([&](pqxx::work& w) {
      const pqxx::binarystring recording(f.recording);
      const pqxx::binarystring picture(f.picture);
      const auto r = w.exec_params(
          "INSERT INTO flights (learner, uid, received_ms, mode, lesson, lesson_title, score, seconds, "
          "outcome, "
          "figures, track, recording, picture) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, "
          "CASE WHEN $13 THEN $14::bytea ELSE NULL END) ON CONFLICT (learner, uid) DO NOTHING RETURNING id",
          f.learner, f.uid, f.receivedMs, f.mode, f.lesson, f.lessonTitle, f.score, f.seconds, f.outcome,
          f.figures, f.trackJson, recording, !f.picture.empty(), picture);
      if (!r.empty()) {
        const auto id = r[0][0].as<std::int64_t>();
        Notify(w, "flight", f.learner);
        return Added{id, true};
      }
      const auto old =
          w.exec_params("SELECT id FROM flights WHERE learner = $1 AND uid = $2", f.learner, f.uid);
      if (old.empty()) throw StorageError("database: the flight just written is not there");
      return Added{old[0][0].as<std::int64_t>(), false};
    });
  }

  std::vector<FlightSummary> Flights(std::int64_t learner) override {
    return Run([&](pqxx::work& w) {
      std::vector<FlightSummary> out;
      for (const auto& r : w.exec_params(
               std::string("SELECT ") + FlightColumns + " FROM flights WHERE learner = $1 ORDER BY id DESC",
               learner))
        out.push_back(ReadFlight(r));
      return out;
    });
  }

  std::optional<FlightSummary> Flight(std::int64_t id) override {
    return Run([&](pqxx::work& w) -> std::optional<FlightSummary> {
      const auto r =
          w.exec_params(std::string("SELECT ") + FlightColumns + " FROM flights WHERE id = $1", id);
      if (r.empty()) return std::nullopt;
      return ReadFlight(r[0]);
    });
  }

  std::optional<std::string> FlightBytes(std::int64_t id, FlightFile which) override {
    return Run([&](pqxx::work& w) -> std::optional<std::string> {
      const auto r =
          w.exec_params(which == FlightFile::Recording ? "SELECT recording FROM flights WHERE id = $1"
                                                       : "SELECT picture FROM flights WHERE id = $1",
                        id);
      if (r.empty() || r[0][0].is_null()) return std::nullopt;
      return pqxx::binarystring(r[0][0]).str();
    });
  }

  std::vector<BestScore> BestScores(std::int64_t learner) override {
    return Run([&](pqxx::work& w) {
      std::vector<BestScore> out;
      for (const auto& r :
           w.exec_params("SELECT lesson_title, MAX(score) FROM flights WHERE learner = $1 AND "
                         "score >= 0 GROUP BY lesson_title ORDER BY MIN(lesson), lesson_title",
                         learner))
        out.push_back({r[0].as<std::string>(), r[1].as<std::int32_t>()});
      return out;
    });
  }

  void AddCommand(std::int64_t learner, const std::string& kind, const std::string& text) override {
    Run([&](pqxx::work& w) {
      w.exec_params("INSERT INTO commands (learner, kind, text) VALUES ($1, $2, $3)", learner, kind, text);
      return 0;
    });
  }

  std::vector<Command> TakeCommands(std::int64_t learner) override {
    return Run([&](pqxx::work& w) {
      std::vector<Command> out;
      for (const auto& r :
           w.exec_params("DELETE FROM commands WHERE learner = $1 RETURNING id, kind, text", learner))
        out.push_back({r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<std::string>()});
      std::sort(out.begin(), out.end(), [](const Command& a, const Command& b) { return a.id < b.id; });
      return out;
    });
  }

  void WatchOthers(
      const std::function<void(const std::string& what, std::int64_t learner)>& onChange) override {
    if (listener_.joinable()) return;
    int own = 0;
    {
      std::lock_guard lock(mutex_);
      own = db_->backendpid();
    }
    listening_ = true;
    listener_ = std::thread([this, own, onChange] {
      try {
        pqxx::connection c(uri_);
        Receiver receiver(c, own, onChange);
        while (listening_) c.await_notification(0, 200000);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "korvel-station: the other stations' news cannot be heard (%s)\n", e.what());
      }
    });
  }

 private:
  template <class F>
  std::invoke_result_t<F&, pqxx::work&> Run(F f) {
    std::lock_guard lock(mutex_);
    try {
      if (!db_ || !db_->is_open()) db_ = std::make_unique<pqxx::connection>(uri_);
      pqxx::work w(*db_);
      auto result = f(w);
      w.commit();
      return result;
    } catch (const StorageError&) {
      throw;
    } catch (const pqxx::broken_connection& e) {
      db_.reset();
      throw StorageError(std::string("the database cannot be reached: ") + e.what());
    } catch (const std::exception& e) {
      throw StorageError(std::string("database: ") + e.what());
    }
  }

  template <class T>
  std::optional<Learner> OneLearner(const char* sql, const T& key) {
    return Run([&](pqxx::work& w) -> std::optional<Learner> {
      const auto r = w.exec_params(sql, key);
      if (r.empty()) return std::nullopt;
      return Learner{r[0][0].template as<std::int64_t>(), r[0][1].template as<std::string>(),
                     r[0][2].template as<std::int64_t>()};
    });
  }

  std::int64_t Count(const char* sql) {
    return Run([&](pqxx::work& w) { return w.exec(sql)[0][0].as<std::int64_t>(); });
  }

  static void Notify(pqxx::work& w, const char* what, std::int64_t learner) {
    w.exec_params("SELECT pg_notify($1, $2)", std::string(Channel),
                  std::string(what) + ":" + std::to_string(learner));
  }

  struct PendingState {
    const LiveState* state;
    bool stored = false;
    bool done = false;
    std::exception_ptr error;
  };

  void CommitStates(const std::vector<PendingState*>& batch) {
    try {
      Run([&](pqxx::work& w) {
        std::vector<std::int64_t> moved;
        for (PendingState* p : batch) {
          const LiveState& s = *p->state;
          const auto seq = w.exec_params("UPDATE learners SET last_seq = $1 WHERE id = $2 AND last_seq < $1",
                                         s.seq, s.learner);
          p->stored = seq.affected_rows() > 0;
          if (!p->stored) continue;
          w.exec_params(std::string("INSERT INTO states (") + StateColumns +
                            ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)",
                        s.learner, s.seq, s.atMs, s.x, s.y, s.z, s.heading, s.height, s.speed, s.mode,
                        s.lesson, s.checkpoint, s.checkpoints, s.lessonTitle, s.paused);
          if (std::find(moved.begin(), moved.end(), s.learner) == moved.end()) moved.push_back(s.learner);
        }
        for (const std::int64_t learner : moved) Notify(w, "state", learner);
        return 0;
      });
    } catch (...) {
      for (PendingState* p : batch) {
        p->stored = false;
        p->error = std::current_exception();
      }
    }
  }

  std::string uri_;
  std::mutex groupMutex_;
  std::condition_variable groupDone_;
  std::vector<PendingState*> group_;
  bool committing_ = false;
  std::mutex mutex_;
  std::unique_ptr<pqxx::connection> db_;
  std::atomic<bool> listening_{false};
  std::thread listener_;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgres(const std::string& uri) {
  return std::make_unique<PostgresStorage>(uri);
}

}  // namespace station
