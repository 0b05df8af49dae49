#include "cockpit/debrief_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "cockpit/message_panel.h"

namespace debrief {
namespace {

using landing::MetresPerUnit;
using landing::StepsPerSecond;

using panel::Rgb;
constexpr Rgb Frame = panel::FrameColour;  // the message panel's margin
constexpr Rgb Field{0.03, 0.05, 0.07};
constexpr Rgb TitleColour{0.80, 0.80, 0.80};
constexpr Rgb Teal{0.0, 0.72, 0.72};
constexpr Rgb Muted{0.58, 0.63, 0.67};
constexpr Rgb White{0.96, 0.96, 0.96};
constexpr Rgb FaultColour{1.0, 0.66, 0.45};
constexpr Rgb Gold{0.95, 0.80, 0.35};
constexpr Rgb Missed{0.80, 0.12, 0.12};
constexpr Rgb TrackColour{TrackRgb[0] / 255.0, TrackRgb[1] / 255.0, TrackRgb[2] / 255.0};
constexpr Rgb MissedTrackColour{MissedTrackRgb[0] / 255.0, MissedTrackRgb[1] / 255.0,
                                MissedTrackRgb[2] / 255.0};

// The layout at the base size.
constexpr double MapLeft = 20, MapTop = 92, MapWidth = 600, MapHeight = 400;
constexpr double PlotLeft = 20, PlotTop = 512, PlotWidth = 600, PlotHeight = 84;
constexpr double ColumnLeft = 644, ColumnRight = 940;

// Right to left mark: a text that begins with a number is still laid out as an Arabic phrase.
constexpr const char* Rlm = "\u200F";

Rgb ScoreColour(std::int32_t score, bool crashed) {
  if (crashed) return {0.86, 0.16, 0.16};
  if (score >= 80) return {0.25, 0.78, 0.35};
  if (score >= 50) return {0.94, 0.78, 0.16};
  if (score >= 25) return {0.94, 0.47, 0.12};
  return {0.86, 0.16, 0.16};
}

void SetColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

std::string Format(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::string Metres(double m) { return std::string(Rlm) + Format("%.0f", m) + " م"; }

// Texts with the message panel's font and layout rules.
using Writer = panel::PanelText;

// The land as a shaded relief, one sample per picture pixel.
void DrawTerrain(std::uint32_t* pixels, int stride, int x0, int y0, int w, int h, const MapView& view,
                 double pixelScale, GroundHeight ground) {
  const double unitsPerPixel = 1.0 / (view.scale * pixelScale);
  // The heights come in steps of 0.2: slopes over three units or more keep those steps from
  // showing. The slope is taken k pixels east and north, from one height per pixel (k more
  // columns to the east and rows to the north are read).
  const int k = std::max(1, static_cast<int>(std::lround(3.0 / unitsPerPixel)));
  const double d = k * unitsPerPixel;
  const int bw = w + k, bh = h + k;
  std::vector<float> heights(static_cast<std::size_t>(bw) * bh);
  for (int jj = 0; jj < bh; ++jj) {
    const float z = static_cast<float>(view.z0 - (jj - k + 0.5) * unitsPerPixel);
    for (int ii = 0; ii < bw; ++ii)
      heights[static_cast<std::size_t>(jj) * bw + ii] =
          ground(static_cast<float>(view.x0 + (ii + 0.5) * unitsPerPixel), z);
  }
  auto at = [&](int i, int jj) { return heights[static_cast<std::size_t>(jj) * bw + i]; };
  for (int j = 0; j < h; ++j) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y0 + j) * stride + x0;
    for (int i = 0; i < w; ++i) {
      const float hgt = at(i, j + k);
      double r, g, b;
      if (hgt <= 0.02f) {
        r = 0.16, g = 0.36, b = 0.56;  // water
      } else {
        // Low plains green, hills olive and brown, the high range grey, the tops snow.
        const double t = std::clamp(static_cast<double>(hgt) / 50.0, 0.0, 1.0);
        struct Stop {
          double at, r, g, b;
        };
        static constexpr Stop stops[] = {{0.0, 0.78, 0.74, 0.54},  {0.03, 0.36, 0.54, 0.24},
                                         {0.25, 0.44, 0.52, 0.27}, {0.50, 0.56, 0.50, 0.36},
                                         {0.72, 0.55, 0.52, 0.49}, {0.80, 0.95, 0.96, 0.98},
                                         {1.0, 0.98, 0.98, 1.0}};
        std::size_t s = 1;
        while (s + 1 < std::size(stops) && t > stops[s].at) ++s;
        const Stop& a = stops[s - 1];
        const Stop& c = stops[s];
        const double f = std::clamp((t - a.at) / (c.at - a.at), 0.0, 1.0);
        r = a.r + (c.r - a.r) * f;
        g = a.g + (c.g - a.g) * f;
        b = a.b + (c.b - a.b) * f;
        // Light from the north-west, as maps are shaded.
        const double dx = at(i + k, j + k) - hgt;
        const double dz = at(i, j) - hgt;
        const double shade = std::clamp(1.0 + 1.6 * (dz - dx) / d, 0.55, 1.3);
        r *= shade, g *= shade, b *= shade;
      }
      auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
      };
      row[i] = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
  }
}

struct Box {
  double x, y, w, h;
  bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

void Circle(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

// A distance of 1, 2 or 5 times a power of ten metres, about a sixth of the map's width.
double ScaleBarMetres(double mapWidthMetres) {
  const double want = mapWidthMetres / 6.0;
  const double p = std::pow(10.0, std::floor(std::log10(want)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= want) return m * p;
  return p;
}

// inset: the part of the map that an inset shows larger (its checkpoints get no labels here), or
// nullptr; isInset: this is the inset itself.
void DrawMap(cairo_t* cr, Writer& w, const flightlog::FlightLog& record, const MapView& view,
             const MapView* inset, bool isInset) {
  auto inInset = [&](const D3DXVECTOR3& p) {
    if (!inset) return false;
    const double x = inset->PixelX(p.x), y = inset->PixelY(p.z);
    return x >= inset->left && x <= inset->left + inset->width && y >= inset->top &&
           y <= inset->top + inset->height;
  };
  cairo_save(cr);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  cairo_clip(cr);

  // The runways.
  for (const landing::Runway& r : landing::Runways()) {
    const bool alongX = r.from.z == r.to.z;
    const double x0 = std::min(r.from.x, r.to.x) - (alongX ? 0.0 : r.width / 2);
    const double x1 = std::max(r.from.x, r.to.x) + (alongX ? 0.0 : r.width / 2);
    const double z0 = std::min(r.from.z, r.to.z) - (alongX ? r.width / 2 : 0.0);
    const double z1 = std::max(r.from.z, r.to.z) + (alongX ? r.width / 2 : 0.0);
    const double px0 = view.PixelX(x0), px1 = view.PixelX(x1), py0 = view.PixelY(z1), py1 = view.PixelY(z0);
    const double minSide = 3.0;
    const double cx = (px0 + px1) / 2, cy = (py0 + py1) / 2;
    const double hw = std::max((px1 - px0) / 2, minSide), hh = std::max((py1 - py0) / 2, minSide);
    cairo_rectangle(cr, cx - hw, cy - hh, 2 * hw, 2 * hh);
    cairo_set_source_rgb(cr, 0.30, 0.31, 0.33);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }

  // The planned route from checkpoint to checkpoint.
  const auto& marks = record.Checkpoints();
  if (marks.size() > 1) {
    const double dash[] = {6, 5};
    cairo_set_dash(cr, dash, 2, 0);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const double x = view.PixelX(marks[i].position.x), y = view.PixelY(marks[i].position.z);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }

  // The flown track: a dark casing under the line, so that it stands out on any ground.
  const int n = record.TrackCount();
  if (n > 1) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < n; ++i) {
        const flightlog::TrackPoint& p = record.Track(i);
        if (i == 0)
          cairo_move_to(cr, view.PixelX(p.x), view.PixelY(p.z));
        else
          cairo_line_to(cr, view.PixelX(p.x), view.PixelY(p.z));
      }
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      if (pass == 0) {
        cairo_set_source_rgba(cr, 0.05, 0.02, 0.08, 0.7);
        cairo_set_line_width(cr, 5.5);
      } else {
        SetColour(cr, TrackColour);
        cairo_set_line_width(cr, 2.6);
      }
      cairo_stroke(cr);
    }
    // Over it, where an aim was missed between two points, the missed colour.
    const aims::Tracker& aimTrack = record.Aims();
    if (aimTrack.Count() > 0) {
      for (int i = 1; i < n; ++i) {
        const flightlog::TrackPoint& a = record.Track(i - 1);
        const flightlog::TrackPoint& b = record.Track(i);
        if (!aimTrack.MissedBetween(a.step, b.step)) continue;
        cairo_move_to(cr, view.PixelX(a.x), view.PixelY(a.z));
        cairo_line_to(cr, view.PixelX(b.x), view.PixelY(b.z));
      }
      SetColour(cr, MissedTrackColour);
      cairo_set_line_width(cr, 2.6);
      cairo_stroke(cr);
    }
    const flightlog::TrackPoint& s = record.Track(0);
    Circle(cr, view.PixelX(s.x), view.PixelY(s.z), 4.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }

  // Checkpoints: numbered, with the time each was passed; the ones missed in red. Close together
  // (a wide map) they are drawn smaller.
  double spacing = 1e30;
  for (std::size_t i = 0; i < marks.size(); ++i)
    for (std::size_t j = i + 1; j < marks.size(); ++j)
      spacing = std::min(spacing, std::hypot((marks[i].position.x - marks[j].position.x) * view.scale,
                                             (marks[i].position.z - marks[j].position.z) * view.scale));
  const double radius = std::clamp(spacing * 0.32, 4.5, 9.5);
  const bool numberInside = radius >= 6.5;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const flightlog::CheckpointMark& m = marks[i];
    const double x = view.PixelX(m.position.x), y = view.PixelY(m.position.z);
    const bool passed = m.passedStep >= 0;
    Circle(cr, x, y, radius);
    if (passed)
      cairo_set_source_rgba(cr, 0.0, 0.50, 0.52, 0.92);
    else
      cairo_set_source_rgba(cr, Missed.r, Missed.g, Missed.b, 0.92);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (numberInside) w.Show(std::to_string(i + 1), radius * 1.3, x, y - radius * 0.95, White, 0.5, true);
  }
  // Their times beside them, where a label covers no other label or mark.
  std::vector<Box> taken;
  taken.reserve(2 * marks.size() + 1);
  for (const auto& m : marks)
    taken.push_back(
        {view.PixelX(m.position.x) - radius, view.PixelY(m.position.z) - radius, 2 * radius, 2 * radius});
  if (inset) taken.push_back({inset->left - 2, inset->top - 2, inset->width + 7, inset->height + 7});
  const Box mapBox{view.left, view.top, view.width, view.height};
  auto within = [&](const Box& b) {
    return b.x >= mapBox.x && b.y >= mapBox.y && b.x + b.w <= mapBox.x + mapBox.w &&
           b.y + b.h <= mapBox.y + mapBox.h;
  };
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const auto& m = marks[i];
    if (inInset(m.position)) continue;
    // Too small for its number inside, a mark has it beside it with the time.
    std::string label = numberInside ? std::string() : std::to_string(i + 1);
    if (m.passedStep >= 0) label += (label.empty() ? "" : " · ") + Clock(m.passedStep);
    if (label.empty()) continue;
    const double lw = 6.6 * static_cast<double>(label.size()), lh = 15;
    const double x = view.PixelX(m.position.x), y = view.PixelY(m.position.z);
    const double r = radius + 2;
    const double places[][2] = {{r, -r - lh},           {-r - lw, -r - lh}, {r, r},
                                {-r - lw, r},           {r + 2, -lh / 2},   {-r - lw - 2, -lh / 2},
                                {-lw / 2, -r - lh - 2}, {-lw / 2, r + 2}};
    for (const auto& p : places) {
      const Box b{x + p[0], y + p[1], lw, lh};
      const bool free =
          within(b) && std::none_of(taken.begin(), taken.end(), [&](const Box& o) { return o.Overlaps(b); });
      if (!free) continue;
      taken.push_back(b);
      w.Show(label, 12, b.x, b.y, White, 0.0, false, true);
      break;
    }
  }

  // Touchdowns, coloured by their score; a crash as a cross.
  const landing::Analyzer& a = record.Landing();
  for (int i = 0; i < a.Count(); ++i) {
    const landing::Touchdown& t = a.At(i);
    const double x = view.PixelX(t.position.x), y = view.PixelY(t.position.z);
    const Rgb c = ScoreColour(t.score, t.crashed);
    if (t.crashed) continue;  // the crash's cross below
    const double r = std::min(7.0, radius * 0.8);
    Circle(cr, x, y, r);
    SetColour(cr, c);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // The score beside the landing it grades, the last one.
    if (i == a.Count() - 1 && !inInset(t.position)) {
      const std::string label = std::to_string(t.score);
      const double lw = 9.0 * static_cast<double>(label.size()), lh = 16;
      for (const double dx : {r + 3, -r - 3 - lw}) {
        const Box b{x + dx, y - lh / 2 - 1, lw, lh};
        if (!within(b) ||
            std::any_of(taken.begin(), taken.end(), [&](const Box& o) { return o.Overlaps(b); }))
          continue;
        w.Show(label, 13, b.x, b.y, c, 0.0, true, true);
        break;
      }
    }
  }

  if (const D3DXVECTOR3* crash = a.CrashPoint()) {
    const double x = view.PixelX(crash->x), y = view.PixelY(crash->z);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
      cairo_move_to(cr, x - 8, y - 8);
      cairo_line_to(cr, x + 8, y + 8);
      cairo_move_to(cr, x + 8, y - 8);
      cairo_line_to(cr, x - 8, y + 8);
      if (pass == 0) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 6.5);
      } else {
        SetColour(cr, ScoreColour(0, true));
        cairo_set_line_width(cr, 3.5);
      }
      cairo_stroke(cr);
    }
  }

  // A scale bar and the north, on the whole map.
  if (isInset) {
    cairo_restore(cr);
    cairo_rectangle(cr, view.left - 0.5, view.top - 0.5, view.width + 1, view.height + 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    return;
  }
  const double mapMetres = view.width / view.scale * MetresPerUnit;
  const double barMetres = ScaleBarMetres(mapMetres);
  const double barPixels = barMetres / MetresPerUnit * view.scale;
  const double bx = view.left + 14, by = view.top + view.height - 16;
  cairo_rectangle(cr, bx - 6, by - 24, barPixels + 12, 32);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
  cairo_move_to(cr, bx, by - 4);
  cairo_line_to(cr, bx, by);
  cairo_line_to(cr, bx + barPixels, by);
  cairo_line_to(cr, bx + barPixels, by - 4);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  w.Show(barMetres >= 1000 ? std::string(Rlm) + Format("%.0f", barMetres / 1000) + " كم" : Metres(barMetres),
         12, bx + barPixels / 2, by - 22, White, 0.5);
  if (inset) {
    // The part the inset shows larger.
    const double rx = view.PixelX(inset->x0), ry = view.PixelY(inset->z0);
    cairo_rectangle(cr, rx, ry, inset->width / inset->scale * view.scale,
                    inset->height / inset->scale * view.scale);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  if (!isInset) {
    const double nx = view.left + view.width - 22, ny = view.top + 16;
    cairo_move_to(cr, nx, ny);
    cairo_line_to(cr, nx + 7, ny + 18);
    cairo_line_to(cr, nx, ny + 14);
    cairo_line_to(cr, nx - 7, ny + 18);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    w.Show("شمال", 12, nx, ny + 18, White, 0.5, false, true);
  }

  cairo_restore(cr);
  cairo_rectangle(cr, view.left - 0.5, view.top - 0.5, view.width + 1, view.height + 1);
  if (isInset) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
  } else {
    cairo_set_source_rgb(cr, Muted.r, Muted.g, Muted.b);
    cairo_set_line_width(cr, 1.0);
  }
  cairo_stroke(cr);
}

// The height above the ground against time, with the checkpoints' heights and the touchdowns.
void DrawHeightPlot(cairo_t* cr, Writer& w, const flightlog::FlightLog& record) {
  const int n = record.TrackCount();
  const auto& marks = record.Checkpoints();
  const double steps = std::max<double>(1.0, static_cast<double>(record.Steps()));
  double top = 10.0;
  for (int i = 0; i < n; ++i) top = std::max<double>(top, record.Track(i).height);
  for (const auto& m : marks) top = std::max<double>(top, m.heightAboveGround);
  top *= 1.15;
  const double left = PlotLeft, right = PlotLeft + PlotWidth, bottom = PlotTop + PlotHeight;
  auto px = [&](double step) { return left + step / steps * PlotWidth; };
  auto py = [&](double h) { return bottom - std::clamp(h, 0.0, top) / top * PlotHeight; };

  cairo_rectangle(cr, left, PlotTop, PlotWidth, PlotHeight);
  cairo_set_source_rgb(cr, 0.06, 0.09, 0.12);
  cairo_fill(cr);
  // Time marks every half minute, minute or more.
  const double seconds = steps / StepsPerSecond;
  double every = 30;
  while (seconds / every > 8) every *= 2;
  cairo_set_line_width(cr, 1.0);
  for (int k = 1; k * every < seconds; ++k) {
    const double s = k * every;
    const double x = px(s * StepsPerSecond);
    cairo_move_to(cr, x, PlotTop);
    cairo_line_to(cr, x, bottom);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_stroke(cr);
    w.Show(Clock(static_cast<std::int64_t>(s * StepsPerSecond)), 11, x, bottom + 1, Muted, 0.5);
  }
  if (n > 1) {
    cairo_move_to(cr, px(record.Track(0).step), bottom);
    for (int i = 0; i < n; ++i) cairo_line_to(cr, px(record.Track(i).step), py(record.Track(i).height));
    cairo_line_to(cr, px(record.Track(n - 1).step), bottom);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, TrackColour.r, TrackColour.g, TrackColour.b, 0.22);
    cairo_fill(cr);
    for (int i = 0; i < n; ++i) {
      const double x = px(record.Track(i).step), y = py(record.Track(i).height);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    SetColour(cr, TrackColour);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
  }
  // Checkpoints at the time they were passed, or where the track came nearest.
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const auto& m = marks[i];
    double at = static_cast<double>(m.passedStep);
    if (m.passedStep < 0) {
      double best = 1e30;
      for (int k = 0; k < n; ++k) {
        const auto& p = record.Track(k);
        const double d = std::hypot(p.x - m.position.x, p.z - m.position.z);
        if (d < best) best = d, at = p.step;
      }
      if (n == 0) continue;
    }
    const double x = px(at), y = py(m.heightAboveGround);
    Circle(cr, x, y, 4.0);
    if (m.passedStep >= 0)
      cairo_set_source_rgb(cr, 0.0, 0.72, 0.72);
    else
      SetColour(cr, Missed);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  const landing::Analyzer& a = record.Landing();
  for (int i = 0; i < a.Count(); ++i) {
    const auto& t = a.At(i);
    Circle(cr, px(static_cast<double>(t.step)), bottom - 1, 4.0);
    SetColour(cr, ScoreColour(t.score, t.crashed));
    cairo_fill(cr);
  }
  cairo_rectangle(cr, left - 0.5, PlotTop - 0.5, PlotWidth + 1, PlotHeight + 1);
  cairo_set_source_rgb(cr, Muted.r, Muted.g, Muted.b);
  cairo_stroke(cr);
  // The labels above the plot, between it and the map, where no checkpoint's dot or track reaches.
  w.Show("الارتفاع عن الأرض", 13, right, MapTop + MapHeight - 3, Muted, 1.0);
  w.Show(Metres(top / 1.15 * MetresPerUnit), 11, left, MapTop + MapHeight - 1, Muted, 0.0);
}

void DrawColumn(cairo_t* cr, Writer& w, const flightlog::FlightLog& record, const Texts& texts) {
  const double cx = (ColumnLeft + ColumnRight) / 2;
  const landing::Touchdown* last = record.Landing().Last();
  double y = 100;
  if (!texts.score.empty() && last) {
    const Rgb c = ScoreColour(last->score, last->crashed);
    Circle(cr, cx, y + 62, 58);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.16);
    cairo_fill_preserve(cr);
    SetColour(cr, c);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    w.Show(texts.score, 54, cx, y + 22, White, 0.5, true);
    y += 132;
  }
  w.Show(texts.scoreLabel, 20, cx, y, Teal, 0.5);
  y += 32;
  if (!texts.best.empty()) {
    w.Show(texts.best, 16, cx, y, Gold, 0.5);
    y += 28;
  }
  y += 8;
  for (const std::string& f : texts.faults) {
    // A small diamond at the start of each fault, on the right as Arabic begins there.
    const double width = w.Show(f, 19, ColumnRight - 16, y, FaultColour, 1.0);
    (void)width;
    cairo_move_to(cr, ColumnRight - 6, y + 10);
    cairo_line_to(cr, ColumnRight - 2, y + 14);
    cairo_line_to(cr, ColumnRight - 6, y + 18);
    cairo_line_to(cr, ColumnRight - 10, y + 14);
    cairo_close_path(cr);
    SetColour(cr, FaultColour);
    cairo_fill(cr);
    y += 30;
  }
  if (!texts.lessonScore.empty()) {
    w.Show(texts.lessonScore, 17, cx, y, Gold, 0.5);
    y += 28;
  }
  for (const Texts::AimLine& a : texts.aims) {
    w.Show(a.text, 15, ColumnRight, y, a.met ? Teal : FaultColour, 1.0);
    y += 22;
    if (!a.detail.empty()) {
      w.Show(a.detail, 13, ColumnRight, y, Muted, 1.0);
      y += 20;
    }
  }
  y = std::max(y + 8, 372.0);
  for (const auto& [label, value] : texts.figures) {
    if (y + 26 > BaseHeight - 8) break;  // with many aims the figures go to the kept text only
    w.Show(label, 16, ColumnRight, y, Muted, 1.0);
    w.Show(value, 16, ColumnLeft, y, White, 0.0);
    cairo_move_to(cr, ColumnLeft, y + 25.5);
    cairo_line_to(cr, ColumnRight, y + 25.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    y += 26;
  }
}

}  // namespace

Size SizeForWindow(int windowWidth, int windowHeight) {
  double s = std::min({1.0, (windowWidth - 32.0) / BaseWidth, (windowHeight - 32.0) / BaseHeight});
  s = std::max(s, 0.5);
  return {static_cast<int>(std::lround(BaseWidth * s)), static_cast<int>(std::lround(BaseHeight * s))};
}

std::string Clock(std::int64_t steps) {
  const std::int64_t seconds = std::max<std::int64_t>(0, steps) / StepsPerSecond;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return buffer;
}

namespace {

// The aims of the lesson as flown: each one graded, named with how much of its time it was held,
// and a missed one with its worst deviation and when.
void AddAims(const flightlog::FlightLog& record, Texts* t) {
  const aims::Tracker& a = record.Aims();
  if (record.LessonIndex() < 0 || a.Count() == 0) return;
  t->lessonScore = "نتيجة الدرس: " + std::to_string(record.LessonScore()) + " من 100";
  for (std::size_t i = 0; i < a.Count(); ++i) {
    const aims::Aim& aim = a.AimAt(i);
    const aims::Grade& g = a.GradeAt(i);
    if (!g.Graded(aim.kind)) continue;
    Texts::AimLine line;
    line.met = aims::Met(aim, g);
    const std::string name = aims::NameOf(aim.kind);
    if (aim.kind == aims::Kind::Stopped) {
      line.text = line.met ? "توقفت على المدرج" : "لم تتوقف على المدرج";
    } else {
      line.text = name + ": في " + Format("%.0f", 100.0 * g.Share()) + "% من الوقت";
      if (!line.met && g.worstStep >= 0) {
        const std::string unit = aims::UnitOf(aim.kind);
        const bool fine = aim.kind == aims::Kind::Glide || aim.kind == aims::Kind::Climb;
        // Degrees as a word: the sign alone would stand on the far side of the number in the
        // right-to-left run.
        line.detail = "أسوأ انحراف " + Format(fine ? "%.1f" : "%.0f", std::fabs(g.worst)) + " " +
                      (unit == "°" ? std::string("درجة") : unit) + " عند " + Clock(g.worstStep);
      }
    }
    t->aims.push_back(std::move(line));
  }
}

}  // namespace

Texts TextsFor(const flightlog::FlightLog& record, std::int32_t bestScore) {
  Texts t;
  t.title = "تقرير الرحلة: " + (record.LessonIndex() >= 0 ? record.Title() : std::string("الطيران الحر"));
  const int total = static_cast<int>(record.Checkpoints().size());
  const int passed = record.CheckpointsPassed();
  const std::string time = Clock(record.Steps());
  switch (record.End()) {
    case flightlog::FlightEnd::LessonPassed:
      t.status = "اجتزت الدرس في " + time;
      break;
    case flightlog::FlightEnd::Crash:
      t.status = "تحطمت الطائرة بعد " + time + " من بدء الرحلة";
      break;
    default:
      if (record.LessonIndex() >= 0)
        t.status = "العلامات التي مررت بها: " + std::to_string(passed) + " من " + std::to_string(total) +
                   "، ومدة الرحلة " + time;
      else
        t.status = "مدة الرحلة " + time;
      break;
  }
  const landing::Analyzer& landing = record.Landing();
  const landing::Touchdown* last = landing.Last();
  // A crash that is no touchdown (on the take-off roll, or on the ground after the last one) says
  // what happened first; a crashed touchdown names the crash and then what happened.
  const bool crashAlone = landing.Cause() != landing::CrashCause::None && !(last && last->crashed);
  if (crashAlone) t.faults.emplace_back(landing::CrashCauseName(landing.Cause()));
  if (!last) {
    t.scoreLabel = "لم تهبط في هذه الرحلة";
  } else {
    t.score = std::to_string(last->score);
    t.scoreLabel = "درجة الهبوط من 100";
    landing::Fault faults[3];
    const int k = landing::LargestFaults(*last, faults, crashAlone ? 2 : 3);
    for (int i = 0; i < k; ++i) t.faults.emplace_back(landing::FaultName(faults[i]));
    if (last->crashed && last->crashCause != landing::CrashCause::None)
      t.faults.emplace_back(landing::CrashCauseName(last->crashCause));
    if (k == 0 && last->score >= 90 && !crashAlone) t.faults.emplace_back("هبوط ممتاز");
    if (!last->crashed) {
      t.figures.push_back({"السرعة العمودية", std::string(Rlm) + Format("%.1f", last->sinkRate) + " م/ث"});
      t.figures.push_back({"عدد الارتدادات", std::to_string(last->bounces)});
      t.figures.push_back({"ميل الجناحين", Format("%.0f", std::fabs(last->bank)) + "°"});
      t.figures.push_back({last->pitch >= 0 ? "زاوية رفع المقدمة" : "زاوية خفض المقدمة",
                           Format("%.0f", std::fabs(last->pitch)) + "°"});
      if (last->runway >= 0 && !last->onWater) {
        t.figures.push_back({"البعد عن خط المنتصف", Metres(last->centreLineOffset)});
        if (last->fromThreshold < 0)
          t.figures.push_back({"الملامسة قبل بداية المدرج", Metres(-last->fromThreshold)});
        else
          t.figures.push_back({"الملامسة بعد بداية المدرج", Metres(last->fromThreshold)});
      }
      t.figures.push_back({last->stopped ? "مسافة التوقف" : "المسافة على الأرض", Metres(last->rollDistance)});
    }
  }
  if (record.Landing().Count() > 1)
    t.figures.push_back({"عدد مرات الهبوط في الرحلة", std::to_string(record.Landing().Count())});
  if (bestScore >= 0) t.best = "أفضل درجة في هذا الدرس: " + std::to_string(bestScore);
  t.footer = " <Enter>للاستمرار اضغط";
  AddAims(record, &t);
  return t;
}

MapView ViewFor(const flightlog::FlightLog& record, Size size) {
  const double s = static_cast<double>(size.width) / BaseWidth;
  double x0 = 1e30, x1 = -1e30, z0 = 1e30, z1 = -1e30;
  auto take = [&](double x, double z) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), z0 = std::min(z0, z), z1 = std::max(z1, z);
  };
  for (int i = 0; i < record.TrackCount(); ++i) take(record.Track(i).x, record.Track(i).z);
  for (const auto& m : record.Checkpoints()) take(m.position.x, m.position.z);
  if (x0 > x1) take(380, 999.5);  // nothing flown: the home airport
  // At least 200 units across, with a margin for the marks.
  const double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  double w = std::max(200.0, (x1 - x0) * 1.12 + 40),
         h = std::max(200.0 * MapHeight / MapWidth, (z1 - z0) * 1.12 + 40);
  if (w / h > MapWidth / MapHeight)
    h = w * MapHeight / MapWidth;
  else
    w = h * MapWidth / MapHeight;
  MapView v;
  v.left = MapLeft * s;
  v.top = MapTop * s;
  v.width = MapWidth * s;
  v.height = MapHeight * s;
  v.scale = v.width / w;
  v.x0 = cx - w / 2;
  v.z0 = cz + h / 2;
  return v;
}

std::optional<MapView> InsetFor(const flightlog::FlightLog& record, Size size) {
  const double s = static_cast<double>(size.width) / BaseWidth;
  const MapView main = ViewFor(record, size);
  const auto& marks = record.Checkpoints();
  // Only where the whole map is too small for the marks at the end of the lesson.
  if (marks.size() < 3 || main.scale / s >= 0.6) return std::nullopt;
  const D3DXVECTOR3 end = marks.back().position;
  double x0 = end.x, x1 = end.x, z0 = end.z, z1 = end.z;
  int near = 0;
  for (const auto& m : marks) {
    if (std::hypot(m.position.x - end.x, m.position.z - end.z) > 420.0) continue;
    ++near;
    x0 = std::min<double>(x0, m.position.x), x1 = std::max<double>(x1, m.position.x);
    z0 = std::min<double>(z0, m.position.z), z1 = std::max<double>(z1, m.position.z);
  }
  if (near < 3) return std::nullopt;
  const double margin = 40.0;
  double bw = std::max(160.0, x1 - x0 + 2 * margin), bh = std::max(160.0, z1 - z0 + 2 * margin);
  const double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  // At most 270 x 200 of the base layout, somewhere on the map where it covers least of the track.
  const double scale = std::min(270.0 / bw, 200.0 / bh);
  if (scale <= main.scale / s * 1.5) return std::nullopt;
  const double w = bw * scale, h = bh * scale;
  const double pad = 10;
  auto cost = [&](double left, double top) {
    auto covers = [&](double px, double py, double margin) {
      return px >= left - margin && px <= left + w + margin && py >= top - margin && py <= top + h + margin;
    };
    int count = 0;
    for (int i = 0; i < record.TrackCount(); ++i)
      if (covers(main.PixelX(record.Track(i).x) / s, main.PixelY(record.Track(i).z) / s, 8)) ++count;
    for (const auto& m : marks)
      if (covers(main.PixelX(m.position.x) / s, main.PixelY(m.position.z) / s, 14)) count += 50;
    return count;
  };
  double bestLeft = MapLeft + pad, bestTop = MapTop + pad;
  int bestCount = 1 << 30;
  for (int j = 0; MapTop + pad + 10 * j <= MapTop + MapHeight - pad - h + 0.5; ++j)
    for (int i = 0; MapLeft + pad + 10 * i <= MapLeft + MapWidth - pad - w + 0.5; ++i) {
      const double left = MapLeft + pad + 10 * i, top = MapTop + pad + 10 * j;
      const int c = cost(left, top);
      if (c < bestCount) bestCount = c, bestLeft = left, bestTop = top;
    }
  MapView v;
  v.left = std::round(bestLeft * s);
  v.top = std::round(bestTop * s);
  v.width = std::round(w * s);
  v.height = std::round(h * s);
  v.scale = scale * s;
  v.x0 = cx - bw / 2;
  v.z0 = cz + bh / 2;
  return v;
}

void Compose(const flightlog::FlightLog& record, const Texts& texts, GroundHeight ground, Size size,
             std::uint32_t* pixels) {
  const double s = static_cast<double>(size.width) / BaseWidth;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, size.width, size.height, size.width * 4);
  cairo_t* cr = cairo_create(surface);

  // The land first, straight into the pixels at the picture's own resolution.
  const MapView device = ViewFor(record, size);
  auto terrain = [&](const MapView& v) {
    const int x = static_cast<int>(std::lround(v.left)), y = static_cast<int>(std::lround(v.top));
    const int w = static_cast<int>(std::lround(v.width)), h = static_cast<int>(std::lround(v.height));
    cairo_surface_flush(surface);
    DrawTerrain(pixels, size.width, x, y, w, h, v, 1.0, ground);
    cairo_surface_mark_dirty_rectangle(surface, x, y, w, h);
  };
  terrain(device);

  // Everything else at the base layout, scaled.
  cairo_scale(cr, s, s);
  auto base = [&](MapView v) {
    v.left /= s, v.top /= s, v.width /= s, v.height /= s, v.scale /= s;
    return v;
  };
  const MapView view = base(device);
  const std::optional<MapView> insetDevice = InsetFor(record, size);
  const std::optional<MapView> inset =
      insetDevice ? std::optional<MapView>(base(*insetDevice)) : std::nullopt;

  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, BaseWidth, BaseHeight);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  SetColour(cr, Frame);
  cairo_fill(cr);
  cairo_rectangle(cr, 4, 4, BaseWidth - 8, BaseHeight - 8);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  SetColour(cr, Field);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

  Writer w(cr);
  w.Show(texts.title, 30, BaseWidth / 2.0, 12, TitleColour, 0.5);
  w.Show(texts.status, 19, BaseWidth / 2.0, 54, Teal, 0.5);
  DrawMap(cr, w, record, view, inset ? &*inset : nullptr, false);
  if (inset) {
    // Drop shadow, then the inset's own land and marks.
    cairo_rectangle(cr, inset->left + 3, inset->top + 3, inset->width, inset->height);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    terrain(*insetDevice);
    DrawMap(cr, w, record, *inset, nullptr, true);
  }
  DrawHeightPlot(cr, w, record);
  DrawColumn(cr, w, record, texts);
  w.Show(texts.footer, 15, BaseWidth / 2.0, 612, TitleColour, 0.5);

  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

const char* const ReplayMark = "عرض";
const char* const ReplayFooter = "<Esc> أو <Enter> للعودة اضغط";

void MarkReplay(Size size, std::uint32_t* pixels) {
  const double s = static_cast<double>(size.width) / BaseWidth;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, size.width, size.height, size.width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, s, s);
  cairo_rectangle(cr, 4, PlotTop + PlotHeight + 4, BaseWidth - 8,
                  BaseHeight - 8 - (PlotTop + PlotHeight + 4));
  SetColour(cr, Field);
  cairo_fill(cr);
  Writer w(cr);
  w.Show(ReplayFooter, 15, BaseWidth / 2.0, 612, TitleColour, 0.5);
  const double h = w.Measure(ReplayMark, 22).height;
  const double mw = w.Measure(ReplayMark, 22).width;
  cairo_rectangle(cr, 16, 14, mw + 24, h + 8);
  SetColour(cr, Field);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2);
  SetColour(cr, Gold);
  cairo_stroke(cr);
  w.Show(ReplayMark, 22, 16 + (mw + 24) / 2, 18, Gold, 0.5);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // The picture is opaque, as Compose leaves it.
  for (std::size_t i = 0; i < static_cast<std::size_t>(size.width) * size.height; ++i)
    pixels[i] |= 0xFF000000u;
}

}  // namespace debrief
