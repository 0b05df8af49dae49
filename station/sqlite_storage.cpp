// The SQLite store: one file, one connection behind a mutex, WAL with synchronous FULL so that a
// commit is on the disk before the request that made it is answered.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include "station/storage.h"

namespace station {
namespace {

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS learners (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE,
  joined_ms INTEGER NOT NULL, last_seq INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS states (
  id INTEGER PRIMARY KEY, learner INTEGER NOT NULL REFERENCES learners(id), seq INTEGER NOT NULL,
  at_ms INTEGER NOT NULL, x REAL, y REAL, z REAL, heading REAL, height REAL, speed REAL,
  mode INTEGER, lesson INTEGER, checkpoint INTEGER, checkpoints INTEGER, lesson_title TEXT,
  paused INTEGER);
CREATE INDEX IF NOT EXISTS states_by_learner ON states (learner, at_ms);
CREATE TABLE IF NOT EXISTS flights (
  id INTEGER PRIMARY KEY, learner INTEGER NOT NULL REFERENCES learners(id), uid TEXT NOT NULL,
  received_ms INTEGER NOT NULL, mode INTEGER, lesson INTEGER, lesson_title TEXT, score INTEGER,
  seconds REAL, outcome TEXT, figures TEXT, track TEXT, recording BLOB NOT NULL, picture BLOB,
  UNIQUE (learner, uid));
CREATE TABLE IF NOT EXISTS commands (
  id INTEGER PRIMARY KEY, learner INTEGER NOT NULL REFERENCES learners(id), kind TEXT NOT NULL,
  text TEXT NOT NULL);
)sql";

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      throw StorageError(std::string("database: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, const std::string& v) {
    if (v.empty())
      sqlite3_bind_null(stmt_, i);
    else
      sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("database: ") + sqlite3_errmsg(db_));
  }
  // Runs a statement that returns no rows; false when a constraint refused it.
  bool Run() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) return true;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    throw StorageError(std::string("database: ") + sqlite3_errmsg(db_));
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t Int(int c) const { return sqlite3_column_int64(stmt_, c); }
  double Real(int c) const { return sqlite3_column_double(stmt_, c); }
  bool Null(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::string Text(int c) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* StateColumns =
    "learner, seq, at_ms, x, y, z, heading, height, speed, mode, lesson, checkpoint, checkpoints, "
    "lesson_title, paused";
constexpr const char* FlightColumns =
    "id, learner, uid, received_ms, mode, lesson, lesson_title, score, seconds, outcome, figures, track, "
    "picture IS NOT NULL";

LiveState ReadState(const Statement& s) {
  LiveState st;
  st.learner = s.Int(0);
  st.seq = s.Int(1);
  st.atMs = s.Int(2);
  st.x = s.Real(3);
  st.y = s.Real(4);
  st.z = s.Real(5);
  st.heading = s.Real(6);
  st.height = s.Real(7);
  st.speed = s.Real(8);
  st.mode = static_cast<std::int32_t>(s.Int(9));
  st.lesson = static_cast<std::int32_t>(s.Int(10));
  st.checkpoint = static_cast<std::int32_t>(s.Int(11));
  st.checkpoints = static_cast<std::int32_t>(s.Int(12));
  st.lessonTitle = s.Text(13);
  st.paused = s.Int(14) != 0;
  return st;
}

FlightSummary ReadFlight(const Statement& s) {
  FlightSummary f;
  f.id = s.Int(0);
  f.learner = s.Int(1);
  f.uid = s.Text(2);
  f.receivedMs = s.Int(3);
  f.mode = static_cast<std::int32_t>(s.Int(4));
  f.lesson = static_cast<std::int32_t>(s.Int(5));
  f.lessonTitle = s.Text(6);
  f.score = static_cast<std::int32_t>(s.Int(7));
  f.seconds = s.Real(8);
  f.outcome = s.Text(9);
  f.figures = s.Text(10);
  f.trackJson = s.Text(11);
  f.hasPicture = s.Int(12) != 0;
  return f;
}

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw StorageError("cannot make the folder " + parent.string() + ": " + ec.message());
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StorageError("cannot open the database " + file + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=FULL");
      Exec("PRAGMA foreign_keys=ON");
      Exec(Schema);
    } catch (const StorageError& e) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw StorageError("the database " + file + ": " + e.what());
    }
  }
  ~SqliteStorage() override { sqlite3_close(db_); }
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  std::optional<std::string> Setting(const std::string& name) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM settings WHERE name = ?");
    s.Bind(1, name);
    if (s.Step()) return s.Text(0);
    return std::nullopt;
  }

  void SetSetting(const std::string& name, const std::string& value) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO settings (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = "
                "excluded.value");
    s.Bind(1, name).Bind(2, value).Run();
  }

  std::optional<std::int64_t> AddLearner(const std::string& name, const std::string& tokenHash,
                                         std::int64_t nowMs) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO learners (name, token_hash, joined_ms) VALUES (?, ?, ?)");
    if (!s.Bind(1, name).Bind(2, tokenHash).Bind(3, nowMs).Run()) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
  }

  std::optional<Learner> LearnerByTokenHash(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, joined_ms FROM learners WHERE token_hash = ?");
    s.Bind(1, tokenHash);
    if (!s.Step()) return std::nullopt;
    return Learner{s.Int(0), s.Text(1), s.Int(2)};
  }

  std::optional<Learner> LearnerById(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, joined_ms FROM learners WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return Learner{s.Int(0), s.Text(1), s.Int(2)};
  }

  std::vector<Learner> Learners() override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, joined_ms FROM learners ORDER BY id");
    std::vector<Learner> out;
    while (s.Step()) out.push_back({s.Int(0), s.Text(1), s.Int(2)});
    return out;
  }

  // States arrive from every learner four times a second, each to be on the disk before it is
  // answered: the states that arrive while one commit is being made go together in the next
  // (the first of them makes it for all), so a class costs one flush per commit, not per state.
  bool AddState(const LiveState& st) override {
    PendingState me{&st};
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
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + StateColumns +
                         " FROM states WHERE learner = ? ORDER BY seq DESC LIMIT 1");
    s.Bind(1, learner);
    if (!s.Step()) return std::nullopt;
    return ReadState(s);
  }

  std::vector<LiveState> Track(std::int64_t learner, std::int64_t sinceMs, std::size_t limit) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                std::string("SELECT * FROM (SELECT ") + StateColumns +
                    " FROM states WHERE learner = ? AND at_ms >= ? ORDER BY seq DESC LIMIT ?) ORDER BY seq");
    s.Bind(1, learner).Bind(2, sinceMs).Bind(3, static_cast<std::int64_t>(limit));
    std::vector<LiveState> out;
    while (s.Step()) out.push_back(ReadState(s));
    return out;
  }

  std::int64_t StateCount() override { return Count("SELECT COUNT(*) FROM states"); }
  std::int64_t FlightCount() override { return Count("SELECT COUNT(*) FROM flights"); }

  Added AddFlight(const NewFlight& f) override {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    Statement s(db_,
                "INSERT INTO flights (learner, uid, received_ms, mode, lesson, lesson_title, score, seconds, "
                "outcome, figures, track, recording, picture) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (learner, uid) DO NOTHING");
    s.Bind(1, f.learner).Bind(2, f.uid).Bind(3, f.receivedMs).Bind(4, std::int64_t{f.mode});
    s.Bind(5, std::int64_t{f.lesson})
        .Bind(6, f.lessonTitle)
        .Bind(7, std::int64_t{f.score})
        .Bind(8, f.seconds);
    s.Bind(9, f.outcome).Bind(10, f.figures).Bind(11, f.trackJson).BindBlob(12, f.recording);
    s.BindBlob(13, f.picture);
    s.Run();
    const bool stored = sqlite3_changes(db_) > 0;
    Statement id(db_, "SELECT id FROM flights WHERE learner = ? AND uid = ?");
    id.Bind(1, f.learner).Bind(2, f.uid);
    if (!id.Step()) throw StorageError("database: the flight just written is not there");
    const Added added{id.Int(0), stored};
    t.Commit();
    return added;
  }

  std::vector<FlightSummary> Flights(std::int64_t learner) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                std::string("SELECT ") + FlightColumns + " FROM flights WHERE learner = ? ORDER BY id DESC");
    s.Bind(1, learner);
    std::vector<FlightSummary> out;
    while (s.Step()) out.push_back(ReadFlight(s));
    return out;
  }

  std::optional<FlightSummary> Flight(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + FlightColumns + " FROM flights WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadFlight(s);
  }

  std::optional<std::string> FlightBytes(std::int64_t id, FlightFile which) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, which == FlightFile::Recording ? "SELECT recording FROM flights WHERE id = ?"
                                                    : "SELECT picture FROM flights WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step() || s.Null(0)) return std::nullopt;
    return s.Text(0);
  }

  std::vector<BestScore> BestScores(std::int64_t learner) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT lesson_title, MAX(score) FROM flights WHERE learner = ? AND score >= 0 "
                "GROUP BY lesson_title ORDER BY MIN(lesson), lesson_title");
    s.Bind(1, learner);
    std::vector<BestScore> out;
    while (s.Step()) out.push_back({s.Text(0), static_cast<std::int32_t>(s.Int(1))});
    return out;
  }

  void AddCommand(std::int64_t learner, const std::string& kind, const std::string& text) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO commands (learner, kind, text) VALUES (?, ?, ?)");
    s.Bind(1, learner).Bind(2, kind).Bind(3, text).Run();
  }

  std::vector<Command> TakeCommands(std::int64_t learner) override {
    std::lock_guard lock(mutex_);
    std::vector<Command> out;
    {
      Statement s(db_, "SELECT id, kind, text FROM commands WHERE learner = ? ORDER BY id");
      s.Bind(1, learner);
      while (s.Step()) out.push_back({s.Int(0), s.Text(1), s.Text(2)});
    }
    if (!out.empty()) {
      Statement d(db_, "DELETE FROM commands WHERE learner = ? AND id <= ?");
      d.Bind(1, learner).Bind(2, out.back().id).Run();
    }
    return out;
  }

 private:
  class Transaction {
   public:
    explicit Transaction(SqliteStorage& s) : s_(s) { s_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
      s_.Exec("COMMIT");
      done_ = true;
    }

   private:
    SqliteStorage& s_;
    bool done_ = false;
  };

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StorageError("database: " + why);
    }
  }

  std::int64_t Count(const char* sql) {
    std::lock_guard lock(mutex_);
    Statement s(db_, sql);
    return s.Step() ? s.Int(0) : 0;
  }

  struct PendingState {
    const LiveState* state;
    bool stored = false;
    bool done = false;
    std::exception_ptr error;
  };

  void CommitStates(const std::vector<PendingState*>& batch) {
    std::lock_guard lock(mutex_);
    try {
      Transaction t(*this);
      Statement seq(db_, "UPDATE learners SET last_seq = ? WHERE id = ? AND last_seq < ?");
      Statement add(db_, std::string("INSERT INTO states (") + StateColumns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      for (PendingState* p : batch) {
        const LiveState& st = *p->state;
        seq.Reset();
        seq.Bind(1, st.seq).Bind(2, st.learner).Bind(3, st.seq).Run();
        if (sqlite3_changes(db_) == 0) continue;
        add.Reset();
        add.Bind(1, st.learner).Bind(2, st.seq).Bind(3, st.atMs).Bind(4, st.x).Bind(5, st.y).Bind(6, st.z);
        add.Bind(7, st.heading).Bind(8, st.height).Bind(9, st.speed).Bind(10, std::int64_t{st.mode});
        add.Bind(11, std::int64_t{st.lesson}).Bind(12, std::int64_t{st.checkpoint});
        add.Bind(13, std::int64_t{st.checkpoints}).Bind(14, st.lessonTitle).Bind(15, std::int64_t{st.paused});
        add.Run();
        p->stored = true;
      }
      t.Commit();
    } catch (...) {
      for (PendingState* p : batch) {
        p->stored = false;
        p->error = std::current_exception();
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::mutex groupMutex_;
  std::condition_variable groupDone_;
  std::vector<PendingState*> group_;
  bool committing_ = false;
};

}  // namespace

std::unique_ptr<Storage> OpenSqlite(const std::string& file) { return std::make_unique<SqliteStorage>(file); }

std::unique_ptr<Storage> OpenStorage(const std::string& database) {
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
    return OpenPostgres(database);
  return OpenSqlite(database);
}

}  // namespace station
