// A full disk under the station: an upload it cannot keep is refused with a clear 507, nothing of it
// is kept, every flight it took before is whole, and once there is room again it takes flights as
// before. The disk is a small tmpfs mounted for the test (which needs root; it is skipped without).
#include <sys/mount.h>

#include <fstream>

#include "station_fixture.h"

namespace station_test {
namespace {

class FullDisk : public StationFixture {
 protected:
  void SetUp() override {
    disk_ = folder_.Path() / "disk";
    std::filesystem::create_directories(disk_);
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=4m") != 0)
      GTEST_SKIP() << "mounting a small file system needs root";
    mounted_ = true;
    storage_ = station::OpenSqlite((disk_ / "station.sqlite").string());
    storage_->SetSetting("class_code", ClassCodeHash());
    station::ServerOptions options;
    options.port = 0;
    options.threads = 4;
    station_ = std::make_unique<station::Station>(*storage_, options);
    std::string why;
    ASSERT_TRUE(station_->Bind(&why)) << why;
    thread_ = std::thread([this] { station_->Run(); });
  }
  void TearDown() override {
    if (!mounted_) return;
    StationFixture::TearDown();
    station_.reset();
    storage_.reset();
    umount(disk_.c_str());
  }
  std::filesystem::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AnUploadThatDoesNotFitIsRefusedWholeAndTheRestStaysWhole) {
  {
    std::ofstream filler(disk_ / "filler", std::ios::binary);
    filler << std::string(1536 * 1024, 'f');
  }
  const Pupil p = Join("ليلى");
  auto c = Client();
  int taken = 0, refusedAt = -1;
  std::string refusal;
  for (int i = 0; i < 20 && refusedAt < 0; ++i) {
    char uid[40];
    std::snprintf(uid, sizeof uid, "%032x", 0xd15c00 + i);
    const auto res =
        c.Post("/api/flights", p.Auth(),
               FlightParts(FlightMeta(uid), Recording(300 * 1024, static_cast<char>('a' + i)), Picture()));
    ASSERT_TRUE(res);
    if (res->status == 200) {
      ++taken;
    } else {
      refusedAt = i;
      refusal = res->body;
      EXPECT_EQ(res->status, 507) << res->body;
    }
  }
  ASSERT_GE(refusedAt, 1) << "the disk never filled, or was full at once";
  EXPECT_NE(refusal.find("nothing was stored"), std::string::npos) << refusal;
  EXPECT_EQ(storage_->FlightCount(), taken);
  for (const auto& f : storage_->Flights(p.id)) {
    const auto i = static_cast<int>(std::stoul(f.uid.substr(24), nullptr, 16) - 0xd15c00);
    EXPECT_EQ(storage_->FlightBytes(f.id, station::FlightFile::Recording),
              Recording(300 * 1024, static_cast<char>('a' + i)));
  }
  // Room again: the flight refused is taken now, once.
  std::filesystem::remove(disk_ / "filler");
  char uid[40];
  std::snprintf(uid, sizeof uid, "%032x", 0xd15c00 + refusedAt);
  const auto res = c.Post(
      "/api/flights", p.Auth(),
      FlightParts(FlightMeta(uid), Recording(300 * 1024, static_cast<char>('a' + refusedAt)), Picture()));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(storage_->FlightCount(), taken + 1);
}

}  // namespace
}  // namespace station_test
