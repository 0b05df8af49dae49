// Korvel's side of the station: the address it is given, the queue's file of a flight, and the
// queue at work: flights wait on disk while the station is down or killed, and each reaches the
// station exactly once when it is back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "link/station_link.h"
#include "station_fixture.h"

namespace station_test {
namespace {

using namespace std::chrono_literals;

struct UrlCase {
  const char* url;
  bool taken;
  bool tls;
  const char* host;
  int port;
};

TEST(StationUrl, TakesAnAddressAndRefusesWhatIsNot) {
  const UrlCase cases[] = {
      {"http://127.0.0.1:8470", true, false, "127.0.0.1", 8470},
      {"http://127.0.0.1:8470/", true, false, "127.0.0.1", 8470},
      {"https://station.school:9000", true, true, "station.school", 9000},
      {"https://station.school", true, true, "station.school", 443},
      {"http://[::1]:8470", true, false, "::1", 8470},
      {"ftp://127.0.0.1:8470", false, false, "", 0},
      {"127.0.0.1:8470", false, false, "", 0},
      {"http://:8470", false, false, "", 0},
      {"http://127.0.0.1:0", false, false, "", 0},
      {"http://127.0.0.1:65536", false, false, "", 0},
      {"http://127.0.0.1:84x0", false, false, "", 0},
      {"http://127.0.0.1:8470/api", false, false, "", 0},
      {"http://user@127.0.0.1:8470", false, false, "", 0},
      {"http://[::1:8470", false, false, "", 0},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    const auto e = stationlink::ParseStationUrl(c.url, &why);
    ASSERT_EQ(e.has_value(), c.taken) << why;
    if (!e) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(e->tls, c.tls);
    EXPECT_EQ(e->host, c.host);
    EXPECT_EQ(e->port, c.port);
  }
}

TEST(QueuedFlight, IsReadBackWholeAndADamagedFileIsRefused) {
  const stationlink::QueuedFlight f{FlightMeta("0123456789abcdef0123456789abcdef").dump(), Recording(),
                                    Picture()};
  const std::string bytes = stationlink::EncodeQueuedFlight(f);
  stationlink::QueuedFlight back;
  ASSERT_TRUE(stationlink::DecodeQueuedFlight(bytes, &back));
  EXPECT_EQ(back.meta, f.meta);
  EXPECT_EQ(back.recording, f.recording);
  EXPECT_EQ(back.picture, f.picture);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{20}, bytes.size() - 1})
    EXPECT_FALSE(stationlink::DecodeQueuedFlight(bytes.substr(0, cut), &back)) << "cut at " << cut;
  EXPECT_FALSE(stationlink::DecodeQueuedFlight(bytes + "x", &back));
  std::string other = bytes;
  other[3] = 'X';
  EXPECT_FALSE(stationlink::DecodeQueuedFlight(other, &back));
}

// A loopback port nobody listens on (the socket that found it is closed again).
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

// The program's side with the player's folders under a temporary folder.
class LinkQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (player_.Path() / "data").c_str(), 1);
    station::InitSecrets();
  }
  void TearDown() override { stationlink::Stop(); }

  static std::string Uid(int i) {
    char uid[40];
    std::snprintf(uid, sizeof uid, "%032x", 0xf1000 + i);
    return uid;
  }
  void StartLink(int port) {
    stationlink::Start({"http://127.0.0.1:" + std::to_string(port), "ليلى", ClassCode});
    ASSERT_TRUE(stationlink::Running());
  }
  template <class F>
  static bool WaitFor(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  TempFolder player_, stationFolder_;
};

TEST_F(LinkQueue, FlightsWaitWhileTheStationIsDownAndArriveOnceWhenItIsBack) {
  auto store = station::OpenSqlite((stationFolder_.Path() / "station.sqlite").string());
  store->SetSetting("class_code", ClassCodeHash());
  const int port = FreePort();
  ASSERT_GT(port, 0);
  StartLink(port);
  for (int i = 0; i < 3; ++i) stationlink::QueueFlightForTests(FlightMeta(Uid(i)).dump(), Recording(), "");
  ASSERT_TRUE(WaitFor([] { return stationlink::QueuedFlights() == 3; }, 5s))
      << "the flights are kept on disk";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(stationlink::QueuedFlights(), 3u);

  station::ServerOptions options;
  options.port = port;
  station::Station server(*store, options);
  std::string why;
  ASSERT_TRUE(server.Bind(&why)) << why;
  std::thread serving([&] { server.Run(); });
  const bool delivered = WaitFor([] { return stationlink::QueuedFlights() == 0; }, 30s);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(store->FlightCount(), 3);
  // The program started again sends nothing twice, and a new flight goes straight through.
  stationlink::Stop();
  StartLink(port);
  stationlink::QueueFlightForTests(FlightMeta(Uid(3)).dump(), Recording(), "");
  EXPECT_TRUE(WaitFor([&] { return store->FlightCount() == 4; }, 15s));
  EXPECT_EQ(stationlink::QueuedFlights(), 0u);
  ASSERT_EQ(store->Learners().size(), 1u) << "the token was kept: the class was joined once";
  server.Stop();
  serving.join();
}

// A station that takes the connection and never answers (a listening socket nobody accepts on):
// the program's end does not wait out the request's timeout.
TEST_F(LinkQueue, TheEndDoesNotWaitForAStationThatStoppedAnswering) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
  StartLink(ntohs(a.sin_port));
  std::this_thread::sleep_for(1s);  // the join is sent and waits for an answer (five seconds at most)
  const auto start = std::chrono::steady_clock::now();
  stationlink::Stop();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  close(fd);
}

// The station program itself, in a process of its own.
class StationProcess {
 public:
  StationProcess(const std::filesystem::path& database, int port, const std::filesystem::path& log) {
    pid_ = fork();
    if (pid_ == 0) {
      std::freopen(log.c_str(), "a", stdout);
      std::freopen(log.c_str(), "a", stderr);
      const std::string p = std::to_string(port);
      execl(KORVEL_STATION_EXE, KORVEL_STATION_EXE, "--port", p.c_str(), "--database", database.c_str(),
            "--land", "", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~StationProcess() { Kill(SIGTERM); }
  static void Show(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::cerr << in.rdbuf();
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(LinkQueue, EveryFlightTakenBeforeASigkillIsThereAndNoneTwice) {
  const auto database = stationFolder_.Path() / "station.sqlite";
  {
    auto store = station::OpenSqlite(database.string());
    store->SetSetting("class_code", ClassCodeHash());
  }
  const int port = FreePort();
  ASSERT_GT(port, 0);
  const auto log = stationFolder_.Path() / "station.log";
  constexpr int Flights = 24;
  auto station = std::make_unique<StationProcess>(database, port, log);
  StartLink(port);
  // Flights of 900 KiB each, so that the station is killed with uploads under way.
  for (int i = 0; i < Flights; ++i)
    stationlink::QueueFlightForTests(FlightMeta(Uid(i)).dump(),
                                     Recording(900 * 1024, static_cast<char>('a' + i)), "");
  auto countIn = [&] {
    auto store = station::OpenSqlite(database.string());
    return store->FlightCount();
  };
  ASSERT_TRUE(WaitFor([&] { return countIn() >= 3; }, 20s)) << (StationProcess::Show(log), "");
  station->Kill(SIGKILL);
  const auto taken = countIn();
  EXPECT_LT(taken, Flights) << "the kill came after the uploads were over";
  std::this_thread::sleep_for(500ms);
  station = std::make_unique<StationProcess>(database, port, log);
  EXPECT_TRUE(WaitFor([] { return stationlink::QueuedFlights() == 0; }, 40s));
  auto store = station::OpenSqlite(database.string());
  EXPECT_EQ(store->FlightCount(), Flights);
  const auto learners = store->Learners();
  ASSERT_EQ(learners.size(), 1u);
  const auto flights = store->Flights(learners[0].id);
  std::set<std::string> uids;
  for (const auto& f : flights) uids.insert(f.uid);
  EXPECT_EQ(uids.size(), static_cast<std::size_t>(Flights));
  for (const auto& f : flights) {
    const auto bytes = store->FlightBytes(f.id, station::FlightFile::Recording);
    ASSERT_TRUE(bytes);
    const auto i = static_cast<int>(std::stoul(f.uid.substr(24), nullptr, 16) - 0xf1000);
    EXPECT_EQ(*bytes, Recording(900 * 1024, static_cast<char>('a' + i))) << "flight " << f.uid << " is whole";
  }
}

}  // namespace
}  // namespace station_test
