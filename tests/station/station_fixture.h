// A station of the tests' own: a SQLite store in a fresh folder, the teacher's password and the
// class code set, serving on a free loopback port from a thread, with clients for the teacher (a
// signed-in session and its CSRF token) and for learners.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "station/auth.h"
#include "station/server.h"
#include "station/storage.h"

namespace station_test {

inline constexpr char Password[] = "a teacher's password";
inline constexpr char ClassCode[] = "FALCON-27";

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-station-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The secrets' hashes, made once (each takes a tenth of a second and 64 MiB).
inline const std::string& PasswordHash() {
  static const std::string hash = (station::InitSecrets(), station::HashSecret(Password));
  return hash;
}
inline const std::string& ClassCodeHash() {
  static const std::string hash = (station::InitSecrets(), station::HashSecret(ClassCode));
  return hash;
}

// A whole flight recording as Korvel writes one: the magic, version 1, the body's length, the body
// and the CRC-32 of everything before it. fill varies the body.
inline std::string Recording(std::size_t bodyBytes = 200, char fill = 'r') {
  std::string bytes = "KORVELFR";
  bytes += std::string("\x01\x00\x00\x00", 4);
  const auto n = static_cast<std::uint32_t>(bodyBytes);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((n >> (8 * i)) & 0xff);
  for (std::size_t i = 0; i < bodyBytes; ++i) bytes += static_cast<char>(i % 7 == 0 ? 0 : fill);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xff);
  return bytes;
}

// The start of a PNG file of w x h (the station looks at the signature and the header).
inline std::string Picture(std::uint32_t w = 960, std::uint32_t h = 640) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  bytes += std::string("\x08\x06\0\0\0", 5) + std::string(64, '\0');
  return bytes;
}

inline nlohmann::json FlightMeta(const std::string& uid, int score = 83) {
  return {{"uid", uid},
          {"mode", 2},
          {"lesson", 6},
          {"lesson_title", "الهبوط والتوقف"},
          {"score", score},
          {"seconds", 184.5},
          {"outcome", "اجتزت الدرس"},
          {"figures", "السرعة العمودية\t2.1 م/ث\n"},
          {"track", {{380, 1000}, {382.5, 1010.25}}}};
}

inline httplib::MultipartFormDataItems FlightParts(const nlohmann::json& meta, const std::string& recording,
                                                   const std::string& picture) {
  httplib::MultipartFormDataItems items{{"meta", meta.dump(), "", "application/json"},
                                        {"recording", recording, "flight.kfr", "application/octet-stream"}};
  if (!picture.empty()) items.push_back({"picture", picture, "debrief.png", "image/png"});
  return items;
}

class StationFixture : public ::testing::Test {
 public:
  // Signs the teacher in: the session's cookie and its CSRF token.
  struct Teacher {
    std::string cookie, csrf;
    httplib::Headers Reading() const { return {{"Cookie", cookie}}; }
    httplib::Headers Changing() const { return {{"Cookie", cookie}, {"X-CSRF-Token", csrf}}; }
  };
  struct Pupil {
    std::int64_t id = 0;
    std::string token;
    httplib::Headers Auth() const { return {{"Authorization", "Bearer " + token}}; }
  };
  static nlohmann::json State(std::int64_t seq, double x = 380, double z = 1000) {
    return {{"seq", seq},    {"x", x},          {"y", 3.5},         {"z", z},
            {"heading", 90}, {"height", 12},    {"speed", 55},      {"mode", 2},
            {"lesson", 1},   {"checkpoint", 2}, {"checkpoints", 5}, {"lesson_title", "الإقلاع"}};
  }

 protected:
  void SetUp() override {
    storage_ = station::OpenSqlite((folder_.Path() / "station.sqlite").string());
    storage_->SetSetting("teacher_password", PasswordHash());
    storage_->SetSetting("class_code", ClassCodeHash());
    station::ServerOptions options;
    options.port = 0;
    options.webFolder = KORVEL_SOURCE_DIR "/station/web";
    options.threads = 8;
    station_ = std::make_unique<station::Station>(*storage_, options);
    std::string why;
    ASSERT_TRUE(station_->Bind(&why)) << why;
    thread_ = std::thread([this] { station_->Run(); });
  }
  void TearDown() override {
    station_->Stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", station_->Port());
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
  }

  Teacher SignIn() {
    auto c = Client();
    const auto res = c.Post("/api/login", nlohmann::json{{"password", Password}}.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200);
    if (!res || res->status != 200) return {};
    const std::string set = res->get_header_value("Set-Cookie");
    return {set.substr(0, set.find(';')), nlohmann::json::parse(res->body)["csrf"].get<std::string>()};
  }

  Pupil Join(const std::string& name) {
    auto c = Client();
    const auto res = c.Post("/api/join", nlohmann::json{{"class_code", ClassCode}, {"name", name}}.dump(),
                            "application/json");
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    if (!res || res->status != 200) return {};
    const auto j = nlohmann::json::parse(res->body);
    return {j["learner"].get<std::int64_t>(), j["token"].get<std::string>()};
  }

  int SendState(const Pupil& p, const nlohmann::json& state) {
    auto c = Client();
    const auto res = c.Post("/api/state", p.Auth(), state.dump(), "application/json");
    return res ? res->status : -1;
  }

  TempFolder folder_;
  std::unique_ptr<station::Storage> storage_;
  std::unique_ptr<station::Station> station_;
  std::thread thread_;
};

}  // namespace station_test
