#include "cockpit/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "cockpit/overlay_picture.h"
#include "lessons/flight_log.h"
#include "lessons/landing_analysis.h"
#include "lessons/modLessons.h"

namespace {

using namespace figures_layout;

constexpr double MetresPerUnit = landing::MetresPerUnit;
constexpr double StepsPerSecond = landing::StepsPerSecond;
constexpr double DegreesPerRadian = 57.29577951308232;

// A text that begins with a number still reads as an Arabic phrase, the unit after the number.
constexpr const char* Rlm = "\u200F";
// A signed number keeps its sign in front inside the Arabic phrase.
constexpr const char* Lri = "\u2066";
constexpr const char* Pdi = "\u2069";

constexpr panel::Rgb LabelColour{0.80, 0.82, 0.84};
constexpr panel::Rgb ValueColour{0.98, 0.98, 0.98};

std::string Format(const char* format, double v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

bool shown = true;
FigureSchedule schedule;
FigureRows rows;
std::string composedText;
int compositions = 0;
Direct3DTexture9 texture;
std::vector<std::uint32_t> pixels;

}  // namespace

FlightFigures ReadFigures(const cAP& ap) {
  FlightFigures f;
  const D3DXVECTOR3& v = ap.velocity;
  const double perStep = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                   static_cast<double>(v.z) * v.z);
  f.speed = static_cast<float>(perStep * StepsPerSecond * MetresPerUnit);
  const landing::StepSample s = flightlog::SampleAircraft(ap);
  f.height = static_cast<float>(std::max(0.0, static_cast<double>(s.wheelClearance) * MetresPerUnit));
  f.altitude = static_cast<float>(static_cast<double>(ap.position.y) * MetresPerUnit);
  f.verticalSpeed = static_cast<float>(static_cast<double>(v.y) * StepsPerSecond * MetresPerUnit);
  double heading =
      std::atan2(static_cast<double>(ap.forward.x), static_cast<double>(ap.forward.z)) * DegreesPerRadian;
  if (heading < 0) heading += 360.0;
  f.heading = static_cast<float>(heading);
  return f;
}

FigureRows RowsFor(const FlightFigures& f) {
  const std::string rlm = Rlm;
  std::string climb;
  // Under a tenth either way reads as level: standing on the runway the gear's give moves the
  // aircraft by a few hundredths of a metre a second.
  const double vs = std::round(static_cast<double>(f.verticalSpeed) * 10.0) / 10.0;
  if (std::fabs(static_cast<double>(f.verticalSpeed)) < 0.1 || vs == 0.0)
    climb = "0.0";
  else
    climb = std::string(Lri) + Format("%+.1f", vs) + Pdi;
  const int heading = static_cast<int>(std::lround(static_cast<double>(f.heading))) % 360;
  return {{
      {"السرعة", rlm + Format("%.0f", static_cast<double>(f.speed)) + " م/ث"},
      {"الارتفاع عن الأرض", rlm + Format("%.0f", static_cast<double>(f.height)) + " م"},
      {"الارتفاع عن سطح البحر", rlm + Format("%.0f", static_cast<double>(f.altitude)) + " م"},
      {"السرعة العمودية", rlm + climb + " م/ث"},
      {"الاتجاه", rlm + Format("%03.0f", heading) + "°"},
  }};
}

bool FigureSchedule::Due(float simTime) {
  if (started_ && simTime >= last_ && simTime - last_ < Period) return false;
  started_ = true;
  last_ = simTime;
  return true;
}

void ComposeFigures(const FigureRows& r, std::uint32_t* out) {
  overlay::ComposeOnField(out, TextureWidth, TextureHeight, BoxWidth, BoxHeight, [&](panel::PanelText& w) {
    for (int i = 0; i < FigureRowCount; ++i) {
      const double top = FirstRowTop + RowPitch * i;
      // The label at the right, where Arabic begins; the value at the left, its number ending on
      // one column so that the figures line up.
      w.Show(r[static_cast<std::size_t>(i)].label, Em, BoxWidth - Margin, top - 2, LabelColour, 1.0);
      w.Show(r[static_cast<std::size_t>(i)].value, Em, Margin + ValueWidth, top - 2, ValueColour, 1.0, true);
    }
  });
}

ScreenRect FiguresRect(int windowWidth, int windowHeight) {
  // Under the console (4 to 132 from the top at the right); under the coach's line as well where
  // that goes under the console.
  const bool lineAtTop = windowWidth >= 1272;
  int top = lineAtTop ? 140 : 192;
  top = std::max(0, std::min(top, windowHeight - BoxHeight - 8));
  return {std::max(0, windowWidth - 8 - BoxWidth), top, BoxWidth, BoxHeight};
}

void ToggleFigures() { shown = !shown; }
void SetFiguresShown(bool on) { shown = on; }
bool FiguresShown() { return shown; }
int FigureCompositions() { return compositions; }

void RenderFigures() {
  if (LessonMode != Flight && LessonMode != FreeFlight) return;
  const ScreenRect at = FiguresRect(static_cast<int>(2 * HalfWidth), static_cast<int>(2 * HalfHeight));
  RenderFiguresAt(at.left, at.top);
}

void RenderFiguresAt(int left, int top) {
  if (!shown) return;
  if (schedule.Due(SimTime)) rows = RowsFor(ReadFigures(AP()));
  std::string text;
  for (const FigureRow& row : rows) text += row.label + '\t' + row.value + '\n';
  if (!texture) {
    texture = overlay::MakeTexture(TextureWidth, TextureHeight);
    if (!texture) return;
    composedText.clear();
  }
  if (text != composedText) {
    pixels.resize(static_cast<std::size_t>(TextureWidth) * TextureHeight);
    ComposeFigures(rows, pixels.data());
    overlay::Fill(texture, TextureWidth, TextureHeight, pixels.data());
    composedText = text;
    ++compositions;
  }
  overlay::Draw(texture, TextureWidth, TextureHeight, left, top);
}

void ReleaseFigures() {
  texture.Release();
  composedText.clear();
  schedule.Restart();
}
