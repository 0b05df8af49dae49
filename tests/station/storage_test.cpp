// The store behind the station, through its interface: learners, states in order and never twice,
// flights kept once by their id with their bytes whole, best scores, commands taken once, and all
// of it still there when the store is opened again. Built twice: on SQLite (test_station) and on
// PostgreSQL (test_station_postgres, on the private cluster of postgres-cluster.sh).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "station_fixture.h"
#ifdef KORVEL_STORE_POSTGRES
#include <fstream>
#include <pqxx/pqxx>
#endif

namespace station_test {
namespace {

#ifdef KORVEL_STORE_POSTGRES
// The private cluster's address, empty when there is none.
std::string PostgresUri() {
  const char* file = std::getenv("KORVEL_TEST_POSTGRES_URI_FILE");
  std::ifstream in(file ? file : "");
  std::string uri;
  std::getline(in, uri);
  return uri;
}
#endif

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef KORVEL_STORE_POSTGRES
    uri_ = PostgresUri();
    if (uri_.empty()) GTEST_SKIP() << "no PostgreSQL cluster (the postgresql package is not installed)";
    pqxx::connection c(uri_);
    pqxx::work w(c);
    w.exec("DROP TABLE IF EXISTS commands, flights, states, learners, settings CASCADE");
    w.commit();
#endif
    Open();
  }
  void Open() {
    store_.reset();
#ifdef KORVEL_STORE_POSTGRES
    store_ = station::OpenStorage(uri_);
#else
    store_ = station::OpenStorage((folder_.Path() / "data" / "station.sqlite").string());
#endif
  }
  std::string uri_;
  std::int64_t AddLearner(const std::string& name) {
    const auto id = store_->AddLearner(name, station::TokenHash(name), 1000);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }
  static station::LiveState State(std::int64_t learner, std::int64_t seq, std::int64_t atMs) {
    station::LiveState s;
    s.learner = learner;
    s.seq = seq;
    s.atMs = atMs;
    s.x = 380 + seq;
    s.z = 1000 - seq;
    s.lessonTitle = "الإقلاع";
    return s;
  }
  static station::NewFlight Flight(std::int64_t learner, const std::string& uid, int lesson, int score) {
    station::NewFlight f;
    f.learner = learner;
    f.uid = uid;
    f.lesson = lesson;
    f.lessonTitle = "درس " + std::to_string(lesson);
    f.score = score;
    f.recording = Recording(300, static_cast<char>('a' + lesson));
    f.picture = Picture();
    f.trackJson = "[[1,2]]";
    return f;
  }

  TempFolder folder_;
  std::unique_ptr<station::Storage> store_;
};

TEST_F(Store, LearnersAreFoundByTheirTokensHashAndNamesAreUnique) {
  const auto a = AddLearner("ليلى");
  const auto b = AddLearner("يوسف");
  EXPECT_NE(a, b);
  EXPECT_FALSE(store_->AddLearner("ليلى", station::TokenHash("other"), 2000));
  EXPECT_FALSE(store_->AddLearner("نور", station::TokenHash("ليلى"), 2000))
      << "a token's hash is one learner's";
  ASSERT_TRUE(store_->LearnerByTokenHash(station::TokenHash("يوسف")));
  EXPECT_EQ(store_->LearnerByTokenHash(station::TokenHash("يوسف"))->id, b);
  EXPECT_FALSE(store_->LearnerByTokenHash("'; DROP TABLE learners; --"));
  EXPECT_EQ(store_->Learners().size(), 2u);
}

TEST_F(Store, StatesAreTakenInOrderAndAReplayIsRefused) {
  const auto a = AddLearner("ليلى");
  const auto b = AddLearner("يوسف");
  EXPECT_TRUE(store_->AddState(State(a, 1, 100)));
  EXPECT_TRUE(store_->AddState(State(a, 3, 200)));
  EXPECT_FALSE(store_->AddState(State(a, 3, 300)));
  EXPECT_FALSE(store_->AddState(State(a, 2, 300)));
  EXPECT_TRUE(store_->AddState(State(b, 1, 300))) << "each learner counts on its own";
  EXPECT_EQ(store_->StateCount(), 3);
  ASSERT_TRUE(store_->LastState(a));
  EXPECT_EQ(store_->LastState(a)->seq, 3);
  EXPECT_EQ(store_->LastState(a)->lessonTitle, "الإقلاع");
  EXPECT_FALSE(store_->LastState(999));
}

// States of many learners at once are each stored (those that arrive together share a commit) and
// a replay among them is still refused.
TEST_F(Store, StatesSentAtOnceAreEachStoredAndReplaysStillRefused) {
  constexpr int Learners = 8, Each = 40;
  std::vector<std::int64_t> ids;
  ids.reserve(Learners);
  for (int i = 0; i < Learners; ++i) ids.push_back(AddLearner("متدرب " + std::to_string(i)));
  std::atomic<int> stored{0}, refused{0};
  std::vector<std::thread> threads;
  threads.reserve(Learners);
  for (int i = 0; i < Learners; ++i)
    threads.emplace_back([&, i] {
      for (int k = 1; k <= Each; ++k) {
        (store_->AddState(State(ids[static_cast<std::size_t>(i)], k, k)) ? stored : refused)++;
        // Every tenth state is sent twice.
        if (k % 10 == 0)
          (store_->AddState(State(ids[static_cast<std::size_t>(i)], k, k)) ? stored : refused)++;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(stored.load(), Learners * Each);
  EXPECT_EQ(refused.load(), Learners * Each / 10);
  EXPECT_EQ(store_->StateCount(), Learners * Each);
  for (const auto id : ids) EXPECT_EQ(store_->LastState(id)->seq, Each);
}

TEST_F(Store, ATrackIsTheNewestStatesSinceATimeOldestFirst) {
  const auto a = AddLearner("ليلى");
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(store_->AddState(State(a, i, i * 100)));
  const auto track = store_->Track(a, 300, 4);
  ASSERT_EQ(track.size(), 4u);
  EXPECT_EQ(track.front().seq, 7);
  EXPECT_EQ(track.back().seq, 10);
  EXPECT_EQ(store_->Track(a, 950, 100).size(), 1u);
  EXPECT_TRUE(store_->Track(a, 2000, 100).empty());
}

TEST_F(Store, AFlightIsKeptOnceByItsIdWithItsBytesWhole) {
  const auto a = AddLearner("ليلى");
  const auto b = AddLearner("يوسف");
  const auto first = store_->AddFlight(Flight(a, "00000000000000000000000000000001", 1, 70));
  EXPECT_TRUE(first.stored);
  const auto again = store_->AddFlight(Flight(a, "00000000000000000000000000000001", 1, 70));
  EXPECT_FALSE(again.stored);
  EXPECT_EQ(again.id, first.id);
  // The same id from another learner is another flight.
  EXPECT_TRUE(store_->AddFlight(Flight(b, "00000000000000000000000000000001", 2, 50)).stored);
  EXPECT_EQ(store_->FlightCount(), 2);
  const auto bytes = store_->FlightBytes(first.id, station::FlightFile::Recording);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, Recording(300, 'b')) << "zero bytes inside the recording survive";
  EXPECT_EQ(*store_->FlightBytes(first.id, station::FlightFile::Picture), Picture());
  ASSERT_EQ(store_->Flights(a).size(), 1u);
  EXPECT_EQ(store_->Flights(a)[0].lessonTitle, "درس 1");
  EXPECT_TRUE(store_->Flights(a)[0].hasPicture);
  EXPECT_FALSE(store_->Flight(first.id + 100));
}

TEST_F(Store, BestScoresAreEachLessonsHighestAndOneLearnersOwn) {
  const auto a = AddLearner("ليلى");
  const auto b = AddLearner("يوسف");
  store_->AddFlight(Flight(a, "00000000000000000000000000000001", 6, 40));
  store_->AddFlight(Flight(a, "00000000000000000000000000000002", 6, 91));
  store_->AddFlight(Flight(a, "00000000000000000000000000000003", 6, 75));
  store_->AddFlight(Flight(a, "00000000000000000000000000000004", 2, -1));  // no touchdown
  store_->AddFlight(Flight(b, "00000000000000000000000000000005", 6, 99));
  const auto best = store_->BestScores(a);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].lessonTitle, "درس 6");
  EXPECT_EQ(best[0].score, 91);
}

TEST_F(Store, CommandsAreTakenOnceInOrderByTheirLearner) {
  const auto a = AddLearner("ليلى");
  const auto b = AddLearner("يوسف");
  store_->AddCommand(a, "message", "الأول");
  store_->AddCommand(a, "pause", "");
  store_->AddCommand(b, "message", "ليوسف");
  const auto taken = store_->TakeCommands(a);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].text, "الأول");
  EXPECT_EQ(taken[1].kind, "pause");
  EXPECT_TRUE(store_->TakeCommands(a).empty());
  ASSERT_EQ(store_->TakeCommands(b).size(), 1u);
}

TEST_F(Store, EverythingIsThereWhenTheFileIsOpenedAgain) {
  const auto a = AddLearner("ليلى");
  ASSERT_TRUE(store_->AddState(State(a, 4, 100)));
  store_->AddFlight(Flight(a, "00000000000000000000000000000001", 1, 70));
  store_->SetSetting("teacher_password", "hash");
  store_->AddCommand(a, "message", "مرحبا");
  Open();
  EXPECT_EQ(store_->Learners().size(), 1u);
  EXPECT_EQ(store_->StateCount(), 1);
  EXPECT_FALSE(store_->AddState(State(a, 4, 200))) << "the last seq is kept too";
  EXPECT_EQ(store_->FlightCount(), 1);
  EXPECT_EQ(store_->Setting("teacher_password"), "hash");
  EXPECT_EQ(store_->TakeCommands(a).size(), 1u);
}

#ifndef KORVEL_STORE_POSTGRES
TEST(StoreFile, AFileThatIsNoDatabaseIsNamed) {
  TempFolder folder;
  const auto file = folder.Path() / "station.sqlite";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database, it is a text file of some length to be sure of it.......", f);
    std::fclose(f);
  }
  try {
    station::OpenSqlite(file.string());
    FAIL() << "opened";
  } catch (const station::StorageError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}
#else
TEST(StoreServer, ADatabaseThatCannotBeReachedIsSaidSo) {
  try {
    station::OpenStorage("postgresql:///korvel?host=/nonexistent-folder&connect_timeout=2");
    FAIL() << "opened";
  } catch (const station::StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
  }
}
#endif

}  // namespace
}  // namespace station_test
