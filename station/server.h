// The station's HTTP side: the teacher's page and its API behind a signed-in session, the learners'
// API behind their tokens, and the live feed of the class (server-sent events).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/storage.h"

namespace httplib {
class Server;
}

namespace station {

struct ServerOptions {
  std::string host = "127.0.0.1";  // loopback unless --listen says otherwise
  int port = 8470;                 // 0: any free port (Port() says which)
  std::string certificate, key;    // PEM files: TLS when both are given
  std::string webFolder;           // the page's files
  std::string landImage;           // Korvel's data/land.lemsa, for the map
  int threads = 128;  // connections served at once: each learner's program and each live feed holds one
};

// The live feed: events numbered from 1, the newest few thousand kept for feeds that fall behind.
class Hub {
 public:
  void Publish(const std::string& json);
  // Events after *after (which moves on), waiting up to timeout for one; empty on time-out or stop.
  std::vector<std::string> Wait(std::uint64_t* after, std::chrono::milliseconds timeout);
  std::uint64_t Last();
  void Stop();

 private:
  static constexpr std::size_t Kept = 8192;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> events_;
  std::uint64_t last_ = 0;
  bool stopped_ = false;
};

class Station {
 public:
  Station(Storage& storage, ServerOptions options);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Binds the address; false with why filled when it cannot (the port taken, a bad certificate).
  bool Bind(std::string* why);
  int Port() const { return port_; }
  // Serves until Stop.
  void Run();
  void Stop();
  Hub& Live() { return hub_; }

 private:
  struct Session {
    std::string csrf;
    std::int64_t expiresMs;
  };
  void Routes();
  void PublishState(const Learner& learner, const LiveState& state);

  Storage& storage_;
  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  bool secure_ = false;
  Hub hub_;
  std::mutex sessionsMutex_;
  std::map<std::string, Session> sessions_;
  std::string map_;
  std::map<std::string, std::string> web_;  // name -> contents
  std::atomic<bool> stopping_{false};
};

// Milliseconds since 1970.
std::int64_t NowMs();

}  // namespace station
