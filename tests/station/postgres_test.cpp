// Two stations on one PostgreSQL database see each other's learners: a learner who joins and flies
// through one station is in the other's live feed (LISTEN/NOTIFY) and class list.
#include <fstream>
#include <pqxx/pqxx>

#include "station_fixture.h"

namespace station_test {
namespace {

using namespace std::chrono_literals;

class TwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* file = std::getenv("KORVEL_TEST_POSTGRES_URI_FILE");
    std::ifstream in(file ? file : "");
    std::getline(in, uri_);
    if (uri_.empty()) GTEST_SKIP() << "no PostgreSQL cluster (the postgresql package is not installed)";
    {
      pqxx::connection c(uri_);
      pqxx::work w(c);
      w.exec("DROP TABLE IF EXISTS commands, flights, states, learners, settings CASCADE");
      w.commit();
    }
    for (int i = 0; i < 2; ++i) {
      stores_[i] = station::OpenStorage(uri_);
      station::ServerOptions options;
      options.port = 0;
      options.threads = 6;
      stations_[i] = std::make_unique<station::Station>(*stores_[i], options);
      std::string why;
      ASSERT_TRUE(stations_[i]->Bind(&why)) << why;
      threads_[i] = std::thread([this, i] { stations_[i]->Run(); });
    }
    stores_[0]->SetSetting("class_code", ClassCodeHash());
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (stations_[i]) stations_[i]->Stop();
      if (threads_[i].joinable()) threads_[i].join();
    }
  }
  std::string uri_;
  std::unique_ptr<station::Storage> stores_[2];
  std::unique_ptr<station::Station> stations_[2];
  std::thread threads_[2];
};

TEST_F(TwoStations, ALearnerOnOneIsLiveOnTheOther) {
  std::uint64_t seen = stations_[1]->Live().Last();
  httplib::Client one("127.0.0.1", stations_[0]->Port());
  const auto joined = one.Post(
      "/api/join", nlohmann::json{{"class_code", ClassCode}, {"name", "ليلى"}}.dump(), "application/json");
  ASSERT_TRUE(joined && joined->status == 200) << (joined ? joined->body : "no answer");
  const auto token = nlohmann::json::parse(joined->body)["token"].get<std::string>();
  const auto state = StationFixture::State(1, 512.5, 777.25);
  const auto res =
      one.Post("/api/state", {{"Authorization", "Bearer " + token}}, state.dump(), "application/json");
  ASSERT_TRUE(res && res->status == 200);
  // The other station hears of the learner and of the state, and tells its own page.
  bool learner = false, moved = false;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!(learner && moved) && std::chrono::steady_clock::now() < end)
    for (const std::string& e : stations_[1]->Live().Wait(&seen, 500ms)) {
      const auto j = nlohmann::json::parse(e);
      learner = learner || (j["type"] == "learner" && j["name"] == "ليلى");
      moved = moved || (j["type"] == "state" && j["x"] == 512.5 && j["z"] == 777.25 && j["name"] == "ليلى");
    }
  EXPECT_TRUE(learner);
  EXPECT_TRUE(moved);
  // The same token works at the other station: one class.
  httplib::Client two("127.0.0.1", stations_[1]->Port());
  const auto there = two.Post("/api/state", {{"Authorization", "Bearer " + token}},
                              StationFixture::State(2).dump(), "application/json");
  ASSERT_TRUE(there);
  EXPECT_EQ(there->status, 200);
  EXPECT_EQ(stores_[0]->StateCount(), 2);
}

}  // namespace
}  // namespace station_test
