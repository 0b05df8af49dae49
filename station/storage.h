// What the station keeps: the teacher's password hash and the class code's, the learners and their
// tokens' hashes, every live state a learner sent, every flight with its recording and debrief
// picture, and the commands (messages, pauses) waiting for a learner. One interface, two stores:
// SQLite in one file (the default) and PostgreSQL for several stations that share a database.
// A write returns only once it is durable; a store that cannot write throws StorageError, and the
// request that asked for it then stores nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace station {

class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Learner {
  std::int64_t id = 0;
  std::string name;
  std::int64_t joinedMs = 0;
};

// One live state as a learner's Korvel sends it four times a second.
struct LiveState {
  std::int64_t learner = 0;
  std::int64_t seq = 0;   // rises with every state a learner sends; a state not above the last is refused
  std::int64_t atMs = 0;  // when the station received it
  double x = 0, y = 0, z = 0;
  double heading = 0;  // degrees, 0 north (+z), 90 east (+x)
  double height = 0;   // above the ground, metres
  double speed = 0;    // metres per second
  std::int32_t mode = 0, lesson = 0, checkpoint = 0, checkpoints = 0;
  std::string lessonTitle;
  bool paused = false;
};

// A flight as a learner uploads it. uid is the learner's own id for the flight, so that a flight
// sent again after a lost answer is recognised and not stored twice.
struct NewFlight {
  std::int64_t learner = 0;
  std::string uid;
  std::int64_t receivedMs = 0;
  std::int32_t mode = 0, lesson = 0;
  std::string lessonTitle;
  std::int32_t score = -1;  // the last touchdown's, -1 without one
  double seconds = 0;
  std::string outcome;    // how the flight ended, as the debrief says it
  std::string figures;    // the debrief's figures as text
  std::string trackJson;  // [[x, z], ...]
  std::string recording;  // the .kfr file's bytes
  std::string picture;    // the debrief picture, PNG (may be empty)
};

struct FlightSummary {
  std::int64_t id = 0;
  std::int64_t learner = 0;
  std::string uid;
  std::int64_t receivedMs = 0;
  std::int32_t mode = 0, lesson = 0;
  std::string lessonTitle;
  std::int32_t score = -1;
  double seconds = 0;
  std::string outcome, figures, trackJson;
  bool hasPicture = false;
};

struct BestScore {
  std::string lessonTitle;
  std::int32_t score = 0;
};

struct Command {
  std::int64_t id = 0;
  std::string kind;  // "message", "pause", "resume"
  std::string text;
};

enum class FlightFile { Recording, Picture };

class Storage {
 public:
  virtual ~Storage() = default;

  virtual std::optional<std::string> Setting(const std::string& name) = 0;
  virtual void SetSetting(const std::string& name, const std::string& value) = 0;

  // The new learner's id, or none when the name is taken.
  virtual std::optional<std::int64_t> AddLearner(const std::string& name, const std::string& tokenHash,
                                                 std::int64_t nowMs) = 0;
  virtual std::optional<Learner> LearnerByTokenHash(const std::string& tokenHash) = 0;
  virtual std::optional<Learner> LearnerById(std::int64_t id) = 0;
  virtual std::vector<Learner> Learners() = 0;

  // False (and nothing stored) when the state's seq is not above the learner's last.
  virtual bool AddState(const LiveState& state) = 0;
  virtual std::optional<LiveState> LastState(std::int64_t learner) = 0;
  // The learner's states received at or after sinceMs, oldest first, at most limit of the newest.
  virtual std::vector<LiveState> Track(std::int64_t learner, std::int64_t sinceMs, std::size_t limit) = 0;
  virtual std::int64_t StateCount() = 0;

  // The flight's id, and whether it was stored now (false: the learner had sent it before).
  struct Added {
    std::int64_t id = 0;
    bool stored = false;
  };
  virtual Added AddFlight(const NewFlight& flight) = 0;
  virtual std::vector<FlightSummary> Flights(std::int64_t learner) = 0;
  virtual std::optional<FlightSummary> Flight(std::int64_t id) = 0;
  virtual std::optional<std::string> FlightBytes(std::int64_t id, FlightFile which) = 0;
  virtual std::vector<BestScore> BestScores(std::int64_t learner) = 0;
  virtual std::int64_t FlightCount() = 0;

  virtual void AddCommand(std::int64_t learner, const std::string& kind, const std::string& text) = 0;
  // The learner's waiting commands, oldest first; they are gone from the store once taken.
  virtual std::vector<Command> TakeCommands(std::int64_t learner) = 0;

  // Another station writing to the same database: called (on a thread of the store's) with the
  // learner whose state or flights changed. SQLite has no other writer and never calls it.
  virtual void WatchOthers(
      const std::function<void(const std::string& what, std::int64_t learner)>& onChange) {}
};

// The SQLite store in file (created with its folder when missing): WAL, synchronous FULL.
std::unique_ptr<Storage> OpenSqlite(const std::string& file);
// The PostgreSQL store at a postgresql:// URI (its tables created when missing).
std::unique_ptr<Storage> OpenPostgres(const std::string& uri);
// By the form of what was given: a postgresql:// or postgres:// URI, else a SQLite file.
std::unique_ptr<Storage> OpenStorage(const std::string& database);

}  // namespace station
