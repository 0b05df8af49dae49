// The eight mesh parts of the jet trainer. Everything is authored in model space (x toward the
// right wing, y up, z toward the nose, the aircraft's origin at its centre of gravity) so that it
// can be laid out against the flight model's probe points and hinge lines directly.
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "mesh_builder.h"
#include "mkdata.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Hinge lines of the moving parts (the aircraft turns them about these): ailerons and flaps
// through (0, 0.03, -0.057), elevators through (0, 0, -0.64), both swept back by 0.3 per unit of
// span, so the trailing edges of the wing and the tailplane follow them.
constexpr double kWingHingeY = 0.03, kWingHingeZ = -0.057;
constexpr double kTailHingeY = 0.0, kTailHingeZ = -0.64;
constexpr double kHingeSweep = 0.3;

// Atlas regions (see the design page): fixed texels for the flat-coloured parts.
constexpr Vec2 kDark{0.8115, 0.9375};
constexpr Vec2 kMetal{0.9365, 0.9375};

Vec2 FuselageUv(double z, double theta) {
  const double around = std::fmin(theta, 2 * kPi - theta);  // both sides share the texels
  return {(z + 1.0) / 2.0, around / (2 * kPi) * 0.999};
}
Vec2 WingUv(double x, double z, bool lower) {
  return {std::fabs(x) / 0.75 * 0.5 + (lower ? 0.5 : 0.0), 0.5 + (0.3 - z) / 0.7 * 0.25};
}
Vec2 TailUv(double x, double z, bool lower) {
  return {std::fabs(x) / 0.375 * 0.5 + (lower ? 0.5 : 0.0), 0.75 + (-0.45 - z) / 0.5 * 0.125};
}
Vec2 FinUv(double y, double z) { return {(z + 1.0) / 0.6 * 0.5, 1.0 - y / 0.3 * 0.125}; }
Vec2 GlassUv(double z, double around) {
  return {0.5 + 0.25 * (0.1 + 0.8 * std::fmin(1.0, std::fmax(0.0, (z - 0.1) / 0.5))),
          0.875 + 0.125 * (0.1 + 0.8 * around)};
}

// ---------------------------------------------------------------- fuselage

struct BodySection {
  double yc, halfWidth, top, bottom;  // centre height and the half extents about it
};

constexpr double kNoseZ = 0.85, kNoseStartZ = 0.3, kTailStartZ = -0.2, kTailZ = -0.9;

BodySection FuselageAt(double z) {
  BodySection s{0.02, 0.1, 0.075, 0.072};
  if (z > kNoseStartZ) {
    const double t = std::fmin(1.0, (z - kNoseStartZ) / (kNoseZ - kNoseStartZ));
    const double f = std::pow(std::fmax(0.0, 1.0 - t * t), 0.7);
    s.halfWidth *= f;
    s.top *= f;
    s.bottom *= f;
    s.yc = 0.02 * (1.0 - t * t);  // the nose droops to its tip at (0, 0, 0.85)
  } else if (z < kTailStartZ) {
    const double t = std::fmin(1.0, (kTailStartZ - z) / (kTailStartZ - kTailZ));
    s.halfWidth = 0.1 - 0.058 * std::pow(t, 1.3);
    s.top = 0.075 - 0.04 * std::pow(t, 1.1);
    s.bottom = 0.072 - 0.04 * t;
    s.yc = 0.02 + 0.022 * t;
  }
  return s;
}

double FuselageTop(double z) {
  const BodySection s = FuselageAt(z);
  return s.yc + s.top;
}

// A slightly boxy superellipse: theta 0 is the top, pi/2 the right side.
Vec3 FuselagePoint(double z, double theta) {
  const BodySection s = FuselageAt(z);
  const double e = 2.0 / 2.3;
  const double sx = std::sin(theta), cy = std::cos(theta);
  const double x = s.halfWidth * std::copysign(std::pow(std::fabs(sx), e), sx);
  const double y = (cy > 0 ? s.top : s.bottom) * std::copysign(std::pow(std::fabs(cy), e), cy);
  return {x, s.yc + y, z};
}

std::vector<double> FuselageStations() {
  std::vector<double> z;
  const int nose = 18, mid = 6, tail = 14;
  z.reserve(nose + mid + tail + 1);
  for (int k = 0; k < nose; ++k)
    z.push_back(kNoseStartZ + (kNoseZ - kNoseStartZ) * std::cos(kPi / 2 * k / nose));
  for (int k = 0; k < mid; ++k) z.push_back(kNoseStartZ + (kTailStartZ - kNoseStartZ) * k / mid);
  for (int k = 0; k <= tail; ++k) z.push_back(kTailStartZ + (kTailZ - kTailStartZ) * k / tail);
  return z;
}

void AddFuselage(PartBuilder& b) {
  const std::vector<double> zs = FuselageStations();
  const int around = 32;
  auto theta = [&](int j) { return 2 * kPi * j / around; };
  b.BeginShell({0, 0.02, 0});
  b.Grid(
      static_cast<int>(zs.size()), around, true, [&](int i, int j) { return FuselagePoint(zs[i], theta(j)); },
      [&](int i, int j) { return FuselageUv(zs[i], theta(j)); });
  std::vector<Vec3> end;
  end.reserve(around);
  for (int j = 0; j < around; ++j) end.push_back(FuselagePoint(kTailZ, theta(j)));
  b.Fan(end, [](Vec3) { return kDark; });
  b.EndShell();
}

// A round tube along z (nozzle), metal outside, dark at both ends.
void AddTube(PartBuilder& b, Vec3 centre, double radius, double zFront, double zBack) {
  const int around = 24;
  auto point = [&](double z, int j) {
    const double a = 2 * kPi * j / around;
    return Vec3{centre.x + radius * std::sin(a), centre.y + radius * std::cos(a), z};
  };
  b.BeginShell({centre.x, centre.y, (zFront + zBack) / 2});
  b.Grid(
      2, around, true, [&](int i, int j) { return point(i == 0 ? zFront : zBack, j); },
      [](int, int) { return kMetal; });
  for (double z : {zFront, zBack}) {
    std::vector<Vec3> ring;
    ring.reserve(around);
    for (int j = 0; j < around; ++j) ring.push_back(point(z, j));
    b.Fan(ring, [](Vec3) { return kDark; });
  }
  b.EndShell();
}

// Side intakes: pods on the fuselage flanks, open (dark) at the front and faired into the body
// behind the wing root.
void AddIntake(PartBuilder& b, double side) {
  const double zMouth = 0.28, zFull = 0.05, zEnd = -0.2;
  const int rows = 12, around = 20;
  auto scale = [&](double z) {
    if (z >= zFull) return 1.0;
    return std::cos(kPi / 2 * (zFull - z) / (zFull - zEnd));
  };
  auto zAt = [&](int i) { return zMouth + (zEnd - zMouth) * i / (rows - 1); };
  auto point = [&](double z, int j) {
    const double a = 2 * kPi * j / around, w = scale(z);
    const double cx = side * (0.086 + 0.014 * w);
    return Vec3{cx + side * 0.032 * w * std::sin(a), 0.035 + 0.045 * w * std::cos(a), z};
  };
  b.BeginShell({side * 0.1, 0.035, 0.1});
  b.Grid(
      rows, around, true, [&](int i, int j) { return point(zAt(i), j); },
      [&](int i, int j) { return FuselageUv(zAt(i), kPi / 2 - 0.4 * std::cos(2 * kPi * j / around)); });
  std::vector<Vec3> mouth;
  mouth.reserve(around);
  for (int j = 0; j < around; ++j) mouth.push_back(point(zMouth, j));
  b.Fan(mouth, [](Vec3) { return kDark; });
  b.EndShell();
}

// ---------------------------------------------------------------- lifting surfaces

double HalfThickness(double s, double ratio, double chord) {
  if (s <= 0 || s >= 1) return 0;
  return 5 * ratio * chord *
         (0.2969 * std::sqrt(s) - 0.1260 * s - 0.3516 * s * s + 0.2843 * s * s * s - 0.1036 * s * s * s * s);
}

// A horizontal surface (wing or tailplane) of one side, described by its planform at |x|:
// leading edge, hinge line and trailing edge, and its thickness ratio.
struct Planform {
  double y;                            // height of the chord plane
  double rootX, tipX;                  // |x| of the root (inside the fuselage) and the tip
  double rootLe, tipLe;                // leading edge z
  double hingeZ0;                      // hinge z on the centreline; it sweeps back by kHingeSweep
  double rootFlapChord, tipFlapChord;  // chord behind the hinge
  double rootRatio, tipRatio;
  bool tail;

  double Fraction(double ax) const { return (ax - rootX) / (tipX - rootX); }
  double Le(double ax) const { return rootLe + (tipLe - rootLe) * Fraction(ax); }
  double Hinge(double ax) const { return hingeZ0 - kHingeSweep * ax; }
  double Te(double ax) const {
    return Hinge(ax) - (rootFlapChord + (tipFlapChord - rootFlapChord) * Fraction(ax));
  }
  double Chord(double ax) const { return Le(ax) - Te(ax); }
  double HingeS(double ax) const { return (Le(ax) - Hinge(ax)) / Chord(ax); }
  double Ratio(double ax) const { return rootRatio + (tipRatio - rootRatio) * Fraction(ax); }
  // The surface point at chord fraction s, upper (+1) or lower (-1).
  Vec3 Point(double side, double ax, double s, double face) const {
    const double c = Chord(ax);
    return {side * ax, y + face * HalfThickness(s, Ratio(ax), c), Le(ax) - s * c};
  }
  Vec2 Uv(Vec3 p, bool lower) const { return tail ? TailUv(p.x, p.z, lower) : WingUv(p.x, p.z, lower); }
};

const Planform kWing{kWingHingeY, 0.04, 0.7, 0.2, -0.13, kWingHingeZ, 0.08, 0.05, 0.11, 0.08, false};
const Planform kTailplane{kTailHingeY, 0.02, 0.33, -0.46, -0.70, kTailHingeZ, 0.09, 0.121, 0.09, 0.08, true};

// The part of a surface between the chord fractions sFrom(|x|) .. sTo(|x|) and the spans
// ax0 .. ax1: the fixed surface runs from the leading edge to the hinge, a control surface from
// the hinge to the trailing edge. Both are closed by flat faces at the hinge and at their ends.
void AddSurfacePiece(PartBuilder& b, const Planform& pf, double side, double ax0, double ax1, bool control,
                     int spanRows, int chordCols) {
  auto ax = [&](int i) { return ax0 + (ax1 - ax0) * i / (spanRows - 1); };
  auto s = [&](int i, int j) {
    const double t = static_cast<double>(j) / (chordCols - 1);
    const double sh = pf.HingeS(ax(i));
    if (control) return sh + (1.0 - sh) * t;
    return sh * (1.0 - std::cos(kPi / 2 * t));  // close spacing at the rounded leading edge
  };
  const double midX = (ax0 + ax1) / 2, midS = control ? (pf.HingeS(midX) + 1) / 2 : pf.HingeS(midX) / 2;
  b.BeginShell(pf.Point(side, midX, midS, 0));
  for (double face : {1.0, -1.0}) {
    b.Grid(
        spanRows, chordCols, false, [&](int i, int j) { return pf.Point(side, ax(i), s(i, j), face); },
        [&](int i, int j) { return pf.Uv(pf.Point(side, ax(i), s(i, j), face), face < 0); });
  }
  // The flat face at the hinge line.
  const int hingeCol = control ? 0 : chordCols - 1;
  b.Grid(
      spanRows, 2, false,
      [&](int i, int j) { return pf.Point(side, ax(i), s(i, hingeCol), j == 0 ? 1 : -1); },
      [&](int i, int j) { return pf.Uv(pf.Point(side, ax(i), s(i, hingeCol), 1), false); });
  for (int i : {0, spanRows - 1}) {
    std::vector<Vec3> ring;
    ring.reserve(chordCols);
    for (int j = 0; j < chordCols; ++j) ring.push_back(pf.Point(side, ax(i), s(i, j), 1));
    for (int j = chordCols - 1; j >= 0; --j) {
      const Vec3 p = pf.Point(side, ax(i), s(i, j), -1);
      const Vec3 top = pf.Point(side, ax(i), s(i, j), 1);
      if (std::fabs(p.y - top.y) > 1e-12) ring.push_back(p);  // the sharp edges are shared
    }
    b.Fan(ring, [&](Vec3 p) { return pf.Uv(p, false); });
  }
  b.EndShell();
}

void AddFin(PartBuilder& b) {
  const double y0 = 0.03, y1 = 0.27;  // the fin top is the flight model's tail probe height
  const double le0 = -0.42, le1 = -0.76, te0 = -0.9, te1 = -0.92, ratio = 0.09;
  const int rows = 8, cols = 16;
  auto y = [&](int i) { return y0 + (y1 - y0) * i / (rows - 1); };
  auto point = [&](int i, int j, double face) {
    const double t = (y(i) - y0) / (y1 - y0);
    const double le = le0 + (le1 - le0) * t, te = te0 + (te1 - te0) * t, c = le - te;
    const double s = 1.0 - std::cos(kPi / 2 * j / (cols - 1));
    const double sEased = j == cols - 1 ? 1.0 : s;
    return Vec3{face * HalfThickness(sEased, ratio, c), y(i), le - sEased * c};
  };
  b.BeginShell({0, (y0 + y1) / 2, -0.75});
  for (double face : {1.0, -1.0})
    b.Grid(
        rows, cols, false, [&](int i, int j) { return point(i, j, face); },
        [&](int i, int j) {
          const Vec3 p = point(i, j, face);
          return FinUv(p.y, p.z);
        });
  for (int i : {0, rows - 1}) {
    std::vector<Vec3> ring;
    ring.reserve(cols);
    for (int j = 0; j < cols; ++j) ring.push_back(point(i, j, 1));
    for (int j = cols - 2; j >= 1; --j) ring.push_back(point(i, j, -1));
    b.Fan(ring, [](Vec3 p) { return FinUv(p.y, p.z); });
  }
  b.EndShell();
}

// ---------------------------------------------------------------- small parts

void AddBox(PartBuilder& b, Vec3 lo, Vec3 hi, Vec2 uv) {
  const Vec3 c = (lo + hi) * 0.5;
  b.BeginShell(c);
  auto corner = [&](int ix, int iy, int iz) {
    return Vec3{ix ? hi.x : lo.x, iy ? hi.y : lo.y, iz ? hi.z : lo.z};
  };
  auto flat = [&](int, int) { return uv; };
  for (int side = 0; side < 2; ++side) {
    b.Grid(
        2, 2, false, [&](int i, int j) { return corner(side, i, j); }, flat);
    b.Grid(
        2, 2, false, [&](int i, int j) { return corner(i, side, j); }, flat);
    b.Grid(
        2, 2, false, [&](int i, int j) { return corner(i, j, side); }, flat);
  }
  b.EndShell();
}

// A wheel turning about x, its lowest point exactly at centre.y - radius.
void AddWheel(PartBuilder& b, Vec3 centre, double radius, double halfWidth) {
  const int around = 24;
  const double across[] = {-1.0, -0.7, 0.0, 0.7, 1.0};
  const double profile[] = {0.86, 0.97, 1.0, 0.97, 0.86};  // a rounded tyre
  const double hub = 0.5;
  auto point = [&](double dx, double r, int j) {
    const double a = -kPi / 2 + 2 * kPi * j / around;  // j = 0 is the bottom of the tyre
    return Vec3{centre.x + dx, centre.y + r * std::sin(a), centre.z + r * std::cos(a)};
  };
  b.BeginShell(centre);
  b.Grid(
      5, around, true, [&](int i, int j) { return point(across[i] * halfWidth, profile[i] * radius, j); },
      [](int, int) { return kDark; });
  for (double face : {-1.0, 1.0}) {
    b.Grid(
        2, around, true,
        [&](int i, int j) { return point(face * halfWidth, (i == 0 ? profile[0] : hub) * radius, j); },
        [](int, int) { return kDark; });
    std::vector<Vec3> ring;
    ring.reserve(around);
    for (int j = 0; j < around; ++j) ring.push_back(point(face * halfWidth, hub * radius, j));
    b.Fan(ring, [](Vec3) { return kMetal; });
  }
  b.EndShell();
}

void AddSphere(PartBuilder& b, Vec3 centre, double radius, Vec2 uv) {
  const int rows = 9, around = 16;
  b.BeginShell(centre);
  b.Grid(
      rows, around, true,
      [&](int i, int j) {
        const double lat = kPi * i / (rows - 1), lon = 2 * kPi * j / around;
        return Vec3{centre.x + radius * std::sin(lat) * std::sin(lon), centre.y + radius * std::cos(lat),
                    centre.z + radius * std::sin(lat) * std::cos(lon)};
      },
      [&](int, int) { return uv; });
  b.EndShell();
}

// ---------------------------------------------------------------- canopy

constexpr double kCanopyFront = 0.56, kCanopyBack = 0.12;

struct CanopySection {
  double halfWidth, base, top;
};
CanopySection CanopyAt(double z) {
  const double mid = (kCanopyFront + kCanopyBack) / 2, half = (kCanopyFront - kCanopyBack) / 2;
  const double t = std::fmin(1.0, std::fabs(z - mid) / half);
  const double f = std::sqrt(std::fmax(0.0, 1.0 - std::pow(t, 2.5)));
  const double base = FuselageTop(z) - 0.035;  // the sides dive into the fuselage
  return {0.062 * f, base, base + (0.035 + 0.068) * f};
}
Vec3 CanopyPoint(double z, double phi, double grow) {
  const CanopySection c = CanopyAt(z);
  return {grow * c.halfWidth * std::sin(phi), c.base + grow * (c.top - c.base) * std::cos(phi), z};
}

void AddGlass(PartBuilder& b) {
  const int rows = 20, cols = 17;
  auto z = [&](int i) { return kCanopyFront + (kCanopyBack - kCanopyFront) * i / (rows - 1); };
  auto phi = [&](int j) { return -kPi / 2 + kPi * j / (cols - 1); };
  b.BeginShell({0, FuselageTop(0.34) + 0.02, 0.34});
  b.Grid(
      rows, cols, false, [&](int i, int j) { return CanopyPoint(z(i), phi(j), 1.0); },
      [&](int i, int j) { return GlassUv(z(i), static_cast<double>(j) / (cols - 1)); });
  b.Grid(
      rows, 2, false, [&](int i, int j) { return CanopyPoint(z(i), j == 0 ? -kPi / 2 : kPi / 2, 1.0); },
      [&](int i, int) { return GlassUv(z(i), 0.5); });
  b.EndShell();
}

// The hoop between the two cockpits, drawn with the body so it shows through nothing.
void AddCanopyHoop(PartBuilder& b, double z) {
  const int rows = 17;
  const double halfDepth = 0.005;
  auto point = [&](int i, int k) {
    const double phi = -kPi / 2 + kPi * i / (rows - 1);
    const double grow = (k == 0 || k == 3) ? 1.06 : 0.97;
    const double dz = (k < 2) ? halfDepth : -halfDepth;
    return CanopyPoint(z, phi, grow) + Vec3{0, 0, dz};
  };
  b.BeginShell(CanopyPoint(z, 0, 1.0) - Vec3{0, 0.01, 0});
  // Corners k: 0 outer front, 1 inner front, 2 inner back, 3 outer back.
  b.Grid(rows, 4, true, point, [](int, int) { return kMetal; });
  for (int i : {0, rows - 1}) {
    std::vector<Vec3> ring{point(i, 0), point(i, 1), point(i, 2), point(i, 3)};
    b.Fan(ring, [](Vec3) { return kMetal; });
  }
  b.EndShell();
}

// ---------------------------------------------------------------- assembly

Mesh BuildBody() {
  PartBuilder b;
  AddFuselage(b);
  AddTube(b, {0, FuselageAt(kTailZ).yc, 0}, 0.034, kTailZ + 0.02, kTailZ - 0.03);
  for (double side : {-1.0, 1.0}) {
    AddIntake(b, side);
    AddSurfacePiece(b, kWing, side, kWing.rootX, kWing.tipX, false, 12, 16);
    AddSurfacePiece(b, kTailplane, side, kTailplane.rootX, kTailplane.tipX, false, 8, 12);
    // Main gear: a leg on the inboard side of each wheel, from the hub up into the wing.
    const double wheelX = side * 0.2;
    AddBox(b, {wheelX - side * 0.02 - 0.007, -0.105, -0.103}, {wheelX - side * 0.02 + 0.007, 0.03, -0.089},
           kMetal);
    AddWheel(b, {wheelX, -0.14 + 0.035, -0.1}, 0.035, 0.013);
  }
  AddFin(b);
  // Nose gear: a fork round the wheel and a strut into the fuselage.
  for (double side : {-1.0, 1.0})
    AddBox(b, {side * 0.016 - 0.004, -0.11, 0.594}, {side * 0.016 + 0.004, -0.064, 0.606}, kMetal);
  AddBox(b, {-0.02, -0.07, 0.592}, {0.02, -0.062, 0.608}, kMetal);
  AddBox(b, {-0.006, -0.066, 0.594}, {0.006, -0.01, 0.606}, kMetal);
  AddWheel(b, {0, -0.14 + 0.03, 0.6}, 0.03, 0.011);
  // Two pilots' helmets under the canopy, and the hoop between the cockpits.
  AddSphere(b, {0, FuselageTop(0.43) + 0.032, 0.43}, 0.021, kMetal);
  AddSphere(b, {0, FuselageTop(0.24) + 0.034, 0.24}, 0.021, kMetal);
  AddCanopyHoop(b, 0.335);
  return b.Finish();
}

Mesh BuildGlass() {
  PartBuilder b;
  AddGlass(b);
  return b.Finish(70.0);
}

// Flaps inboard and ailerons outboard, with a small gap between them and at the tip.
constexpr double kFlapFrom = 0.08, kFlapTo = 0.385, kAileronFrom = 0.395, kAileronTo = 0.69;
constexpr double kElevatorFrom = 0.045, kElevatorTo = 0.33;

Mesh BuildControl(const Planform& pf, double side, double ax0, double ax1) {
  PartBuilder b;
  AddSurfacePiece(b, pf, side, ax0, ax1, true, 6, 6);
  return b.Finish();
}

}  // namespace

std::vector<NamedMesh> BuildAircraftParts() {
  std::vector<NamedMesh> parts;
  parts.push_back({"body", BuildBody()});
  parts.push_back({"glass", BuildGlass()});
  parts.push_back({"zl", BuildControl(kWing, -1, kFlapFrom, kFlapTo)});
  parts.push_back({"zr", BuildControl(kWing, 1, kFlapFrom, kFlapTo)});
  parts.push_back({"rl", BuildControl(kTailplane, -1, kElevatorFrom, kElevatorTo)});
  parts.push_back({"rr", BuildControl(kTailplane, 1, kElevatorFrom, kElevatorTo)});
  parts.push_back({"el", BuildControl(kWing, -1, kAileronFrom, kAileronTo)});
  parts.push_back({"er", BuildControl(kWing, 1, kAileronFrom, kAileronTo)});
  return parts;
}

void WriteMeshes(const std::filesystem::path& programDir) {
  const std::filesystem::path dir = programDir / "data" / "Airplane";
  std::filesystem::create_directories(dir);
  for (const NamedMesh& part : BuildAircraftParts()) {
    const std::vector<uint8_t> bytes = EncodeMesh(part.mesh);
    const std::filesystem::path path = dir / (part.name + ".mesh");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace mkdata
