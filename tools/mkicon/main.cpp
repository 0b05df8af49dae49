// Draws the program's icon: the jet trainer seen from above, nose up, on a rounded sky-blue tile.
// Usage: mkicon <folder>  writes <folder>/hicolor/<n>x<n>/apps/korvel.png for each size and
// <folder>/hicolor/scalable/apps/korvel.svg.
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The aircraft in model space (x toward the right wing, z toward the nose, in the units of the
// program's meshes) mapped onto the unit tile.
constexpr double kScale = 0.5;
constexpr double kCentreZ = -0.03;
double U(double x) { return 0.5 + x * kScale; }
double V(double z) { return 0.5 - (z - kCentreZ) * kScale; }

void Rgb(cairo_t* c, unsigned rgb, double alpha = 1.0) {
  cairo_set_source_rgba(c, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                        alpha);
}

void MoveTo(cairo_t* c, double x, double z) { cairo_move_to(c, U(x), V(z)); }
void LineTo(cairo_t* c, double x, double z) { cairo_line_to(c, U(x), V(z)); }
void CurveTo(cairo_t* c, double x1, double z1, double x2, double z2, double x3, double z3) {
  cairo_curve_to(c, U(x1), V(z1), U(x2), V(z2), U(x3), V(z3));
}

// Both halves of a surface given by its right half's outline (x >= 0), mirrored.
void MirroredPolygon(cairo_t* c, const double (*points)[2], int n) {
  for (double side : {1.0, -1.0}) {
    MoveTo(c, side * points[0][0], points[0][1]);
    for (int i = 1; i < n; ++i) LineTo(c, side * points[i][0], points[i][1]);
    cairo_close_path(c);
  }
}

constexpr double kWing[][2] = {{0.08, 0.22}, {0.7, -0.13}, {0.7, -0.317}, {0.08, -0.24}};
constexpr double kTailplane[][2] = {{0.04, -0.56}, {0.33, -0.73}, {0.33, -0.86}, {0.04, -0.89}};
constexpr double kWingTip[][2] = {{0.64, -0.097}, {0.7, -0.13}, {0.7, -0.317}, {0.64, -0.31}};

void FuselagePath(cairo_t* c) {
  MoveTo(c, 0.0, 0.86);
  CurveTo(c, 0.05, 0.84, 0.1, 0.62, 0.1, 0.4);
  LineTo(c, 0.1, -0.55);
  CurveTo(c, 0.1, -0.75, 0.07, -0.88, 0.055, -0.92);
  LineTo(c, -0.055, -0.92);
  CurveTo(c, -0.07, -0.88, -0.1, -0.75, -0.1, -0.55);
  LineTo(c, -0.1, 0.4);
  CurveTo(c, -0.1, 0.62, -0.05, 0.84, 0.0, 0.86);
  cairo_close_path(c);
}

// The whole outline, for the shadow and the dark edge.
void SilhouettePath(cairo_t* c) {
  MirroredPolygon(c, kWing, 4);
  MirroredPolygon(c, kTailplane, 4);
  FuselagePath(c);
}

void Ellipse(cairo_t* c, double x, double z, double rx, double rz) {
  cairo_save(c);
  cairo_translate(c, U(x), V(z));
  cairo_scale(c, rx * kScale, rz * kScale);
  cairo_new_sub_path(c);
  cairo_arc(c, 0, 0, 1, 0, 6.283185307179586);
  cairo_restore(c);
}

void RoundedTile(cairo_t* c) {
  const double m = 0.03, r = 0.2, a = m, b = 1.0 - m;
  cairo_new_path(c);
  cairo_arc(c, b - r, a + r, r, -1.5707963, 0);
  cairo_arc(c, b - r, b - r, r, 0, 1.5707963);
  cairo_arc(c, a + r, b - r, r, 1.5707963, 3.1415927);
  cairo_arc(c, a + r, a + r, r, 3.1415927, 4.712389);
  cairo_close_path(c);
}

void Draw(cairo_t* c, int size) {
  cairo_scale(c, size, size);
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
  // The tile: a sky seen from above the clouds, lighter toward the bottom.
  RoundedTile(c);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.42, 0.78);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.52, 0.76, 0.95);
  cairo_set_source(c, sky);
  cairo_fill(c);
  cairo_pattern_destroy(sky);

  // The aircraft's shadow, offset down and to the right.
  cairo_save(c);
  cairo_translate(c, 0.035, 0.045);
  SilhouettePath(c);
  Rgb(c, 0x0A2540, 0.35);
  cairo_fill(c);
  cairo_restore(c);

  // The outline's dark edge, thick enough to read at 16 pixels.
  const double edge = size <= 32 ? 0.045 : 0.02;
  SilhouettePath(c);
  Rgb(c, 0x1E2A36);
  cairo_set_line_width(c, edge);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(c);

  // White upper surfaces with red tips.
  MirroredPolygon(c, kWing, 4);
  MirroredPolygon(c, kTailplane, 4);
  Rgb(c, 0xF4F6F8);
  cairo_fill(c);
  MirroredPolygon(c, kWingTip, 4);
  Rgb(c, 0xD3262E);
  cairo_fill(c);
  cairo_save(c);
  MirroredPolygon(c, kTailplane, 4);
  cairo_clip(c);
  cairo_rectangle(c, U(-0.33), V(-0.6), U(-0.28) - U(-0.33), 0.2);
  cairo_rectangle(c, U(0.28), V(-0.6), U(0.33) - U(0.28), 0.2);
  cairo_fill(c);
  cairo_restore(c);

  // Flap and aileron hinge lines.
  if (size >= 48) {
    Rgb(c, 0x8A96A3);
    cairo_set_line_width(c, 0.006);
    for (double side : {1.0, -1.0}) {
      MoveTo(c, side * 0.1, -0.087);
      LineTo(c, side * 0.69, -0.264);
    }
    cairo_stroke(c);
  }

  // The fuselage, its red nose band and the dark anti-glare panel ahead of the canopy.
  FuselagePath(c);
  Rgb(c, 0xF4F6F8);
  cairo_fill_preserve(c);
  cairo_save(c);
  cairo_clip(c);
  cairo_rectangle(c, 0, 0, 1, V(0.66));
  Rgb(c, 0xD3262E);
  cairo_fill(c);
  Ellipse(c, 0, 0.6, 0.045, 0.07);
  Rgb(c, 0x2B3440);
  cairo_fill(c);
  cairo_restore(c);

  // Roundels on the wings.
  for (double side : {1.0, -1.0}) {
    Ellipse(c, side * 0.43, -0.11, 0.075, 0.075);
    Rgb(c, 0x1F3A7A);
    cairo_fill(c);
    Ellipse(c, side * 0.43, -0.11, 0.052, 0.052);
    Rgb(c, 0xFFFFFF);
    cairo_fill(c);
    Ellipse(c, side * 0.43, -0.11, 0.03, 0.03);
    Rgb(c, 0xD3262E);
    cairo_fill(c);
  }

  // The fin seen edge-on, and the tinted canopy with a highlight.
  cairo_rectangle(c, U(-0.014), V(-0.6), U(0.014) - U(-0.014), V(-0.93) - V(-0.6));
  Rgb(c, 0xB8C2CC);
  cairo_fill(c);
  Ellipse(c, 0, 0.34, 0.068, 0.22);
  cairo_pattern_t* glass = cairo_pattern_create_linear(U(-0.07), 0, U(0.07), 0);
  cairo_pattern_add_color_stop_rgb(glass, 0, 0.10, 0.20, 0.32);
  cairo_pattern_add_color_stop_rgb(glass, 0.5, 0.30, 0.50, 0.66);
  cairo_pattern_add_color_stop_rgb(glass, 1, 0.10, 0.20, 0.32);
  cairo_set_source(c, glass);
  cairo_fill(c);
  cairo_pattern_destroy(glass);
  if (size >= 32) {
    Ellipse(c, -0.022, 0.42, 0.014, 0.08);
    Rgb(c, 0xFFFFFF, 0.55);
    cairo_fill(c);
  }
}

bool Check(cairo_status_t status, const fs::path& file) {
  if (status == CAIRO_STATUS_SUCCESS) return true;
  std::fprintf(stderr, "mkicon: cannot write %s: %s\n", file.c_str(), cairo_status_to_string(status));
  return false;
}

bool WritePng(const fs::path& folder, int size) {
  const fs::path dir = folder / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
  std::error_code ec;
  fs::create_directories(dir, ec);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* c = cairo_create(s);
  Draw(c, size);
  cairo_destroy(c);
  const fs::path file = dir / "korvel.png";
  const bool ok = Check(cairo_surface_write_to_png(s, file.c_str()), file);
  cairo_surface_destroy(s);
  return ok;
}

bool WriteSvg(const fs::path& folder) {
  const fs::path dir = folder / "hicolor" / "scalable" / "apps";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path file = dir / "korvel.svg";
  cairo_surface_t* s = cairo_svg_surface_create(file.c_str(), 256, 256);
  cairo_t* c = cairo_create(s);
  Draw(c, 256);
  cairo_destroy(c);
  cairo_surface_finish(s);
  const bool ok = Check(cairo_surface_status(s), file);
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkicon <folder>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  bool ok = WriteSvg(folder);
  for (int size : kSizes) ok = WritePng(folder, size) && ok;
  return ok ? 0 : 1;
}
