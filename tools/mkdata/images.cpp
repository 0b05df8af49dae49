// Writes the land, the other seventeen images and the mouse pointer.
#include "image_set.h"
#include "land.h"
#include "mkdata.h"

namespace mkdata {

void WriteLandAndImages(const std::filesystem::path& programDir) {
  const auto data = programDir / "data";
  const Land land = GenerateLand();
  WritePng(data / "land.lemsa", kLandSize, kLandSize, 4, land.rgba.data());
  const auto map = DrawMap(land);
  WritePng(data / "map.lemsa", 512, 512, 4, map.data());

  WritePng(data / "ground.lemsa", DrawGroundTexture());
  WritePng(data / "grass.lemsa", DrawGrassTexture());
  WritePng(data / "detail.lemsa", DrawDetailTexture());
  WritePng(data / "snow.lemsa", DrawSnowTexture());
  WritePng(data / "fog.lemsa", DrawFogTable());
  WritePng(data / "sun.lemsa", DrawSun());
  WritePng(data / "tarm.lemsa", DrawRunwayTexture());
  WritePng(data / "airport.lemsa", DrawAirportTexture());
  WritePng(data / "check.lemsa", DrawWaypointMarker());
  WritePng(data / "checkT.lemsa", DrawTouchMarker());
  WritePng(data / "check2.lemsa", DrawStopMarker());
  WritePng(data / "ap.lemsa", DrawBarSprite());
  WritePng(data / "console.lemsa", DrawConsolePanel());
  WritePng(data / "hc.lemsa", DrawDialCard());
  WritePng(data / "arrow.lemsa", DrawArrow());
  WritePng(data / "Airplane" / "ap.lemsa", DrawAircraftTexture());
  const auto pointer = DrawPointerRgb();
  WriteBmp24(data / "pointer.lemsa", 32, 32, pointer.data());
}

}  // namespace mkdata
