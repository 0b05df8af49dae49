#include "mesh_builder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace mkdata {
namespace {

Vec3 Normalized(Vec3 v) {
  const double len = std::sqrt(Dot(v, v));
  return len > 0 ? v * (1.0 / len) : Vec3{};
}

// Positions are compared after rounding to a micro-unit grid, well below any feature size.
using PositionKey = std::tuple<long long, long long, long long, int>;
PositionKey KeyOf(Vec3 p, int shell) {
  return {std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6), shell};
}

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

void PartBuilder::BeginShell(Vec3 inside) {
  ++shell_;
  shellStart_ = tris_.size();
  inside_ = inside;
}

void PartBuilder::EndShell() {
  double volume = 0;
  for (size_t i = shellStart_; i < tris_.size(); ++i) {
    const Tri& t = tris_[i];
    volume += Dot(t.p[0], Cross(t.p[1], t.p[2])) / 6.0;
  }
  if (!(volume > 0)) throw std::logic_error("mesh shell " + std::to_string(shell_) + " is inside out");
}

void PartBuilder::AddPatch(std::vector<Tri>& patch) {
  // Turn the whole patch so that, summed over its area, it faces away from the shell's inside.
  double facing = 0;
  for (const Tri& t : patch) {
    const Vec3 n = Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
    const Vec3 centre = (t.p[0] + t.p[1] + t.p[2]) * (1.0 / 3.0);
    facing += Dot(n, Normalized(centre - inside_));
  }
  for (Tri& t : patch) {
    if (facing < 0) {
      std::swap(t.p[1], t.p[2]);
      std::swap(t.t[1], t.t[2]);
    }
    t.shell = shell_;
    tris_.push_back(t);
  }
}

void PartBuilder::Triangle(Vec3 a, Vec2 ta, Vec3 b, Vec2 tb, Vec3 c, Vec2 tc) {
  std::vector<Tri> patch{Tri{{a, b, c}, {ta, tb, tc}, shell_}};
  AddPatch(patch);
}

void PartBuilder::Grid(int rows, int cols, bool wrapCols, const std::function<Vec3(int, int)>& point,
                       const std::function<Vec2(int, int)>& uv) {
  std::vector<Tri> patch;
  const int cellCols = wrapCols ? cols : cols - 1;
  for (int i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j < cellCols; ++j) {
      const int j1 = (j + 1) % cols;
      const Vec3 p00 = point(i, j), p01 = point(i, j1), p10 = point(i + 1, j), p11 = point(i + 1, j1);
      const Vec2 t00 = uv(i, j), t01 = uv(i, j1), t10 = uv(i + 1, j), t11 = uv(i + 1, j1);
      patch.push_back(Tri{{p00, p10, p11}, {t00, t10, t11}, shell_});
      patch.push_back(Tri{{p00, p11, p01}, {t00, t11, t01}, shell_});
    }
  }
  AddPatch(patch);
}

void PartBuilder::Fan(const std::vector<Vec3>& ring, const std::function<Vec2(Vec3)>& uv) {
  Vec3 centre;
  for (const Vec3& p : ring) centre = centre + p;
  centre = centre * (1.0 / static_cast<double>(ring.size()));
  std::vector<Tri> patch;
  for (size_t k = 0; k < ring.size(); ++k) {
    const Vec3 a = ring[k], b = ring[(k + 1) % ring.size()];
    patch.push_back(Tri{{centre, a, b}, {uv(centre), uv(a), uv(b)}, shell_});
  }
  AddPatch(patch);
}

Mesh PartBuilder::Finish(double creaseDegrees) const {
  struct Face {
    Vec3 normal;
    const Tri* tri;
  };
  std::vector<Face> faces;
  for (const Tri& t : tris_) {
    const Vec3 n = Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
    if (Dot(n, n) < 1e-20) continue;  // zero area: poles of revolved surfaces
    faces.push_back({Normalized(n), &t});
  }
  std::map<PositionKey, std::vector<std::pair<size_t, int>>> corners;
  for (size_t f = 0; f < faces.size(); ++f)
    for (int k = 0; k < 3; ++k) corners[KeyOf(faces[f].tri->p[k], faces[f].tri->shell)].push_back({f, k});

  const double minCos = std::cos(creaseDegrees * 3.14159265358979323846 / 180.0);
  Mesh mesh;
  std::map<std::array<uint32_t, 8>, uint32_t> welded;
  for (size_t f = 0; f < faces.size(); ++f) {
    const Tri& t = *faces[f].tri;
    for (int k = 0; k < 3; ++k) {
      // Each face meeting here adds its normal weighted by its corner angle, so that the result
      // does not depend on how finely the neighbouring surface happens to be cut.
      Vec3 sum;
      for (const auto& [g, m] : corners[KeyOf(t.p[k], t.shell)]) {
        if (Dot(faces[g].normal, faces[f].normal) < minCos) continue;
        const Tri& o = *faces[g].tri;
        const Vec3 e1 = Normalized(o.p[(m + 1) % 3] - o.p[m]);
        const Vec3 e2 = Normalized(o.p[(m + 2) % 3] - o.p[m]);
        const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, Dot(e1, e2))));
        sum = sum + faces[g].normal * angle;
      }
      const Vec3 n = Normalized(sum);
      const MeshVertex v{static_cast<float>(t.p[k].x), static_cast<float>(t.p[k].y),
                         static_cast<float>(t.p[k].z), static_cast<float>(n.x),
                         static_cast<float>(n.y),      static_cast<float>(n.z),
                         static_cast<float>(t.t[k].u), static_cast<float>(t.t[k].v)};
      const std::array<uint32_t, 8> key{Bits(v.px), Bits(v.py), Bits(v.pz), Bits(v.nx),
                                        Bits(v.ny), Bits(v.nz), Bits(v.u),  Bits(v.v)};
      auto [it, inserted] = welded.try_emplace(key, static_cast<uint32_t>(mesh.vertices.size()));
      if (inserted) mesh.vertices.push_back(v);
      if (it->second > 0xFFFF) throw std::length_error("mesh part has more than 65536 vertices");
      mesh.indices.push_back(static_cast<uint16_t>(it->second));
    }
  }
  return mesh;
}

std::vector<uint8_t> EncodeMesh(const Mesh& m) {
  std::vector<uint8_t> out;
  auto put32 = [&out](uint32_t x) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  auto putFloat = [&put32](float f) { put32(Bits(f)); };
  put32(static_cast<uint32_t>(m.vertices.size()));
  put32(static_cast<uint32_t>(m.indices.size()));
  // The aircraft loads every part with a quarter turn about y (file -x becomes the nose, file +z
  // the right wing) and a scale of 0.3; the file holds the model with both undone.
  constexpr float kInvScale = 1.0f / 0.3f;
  for (const MeshVertex& v : m.vertices) {
    putFloat(-v.pz * kInvScale);
    putFloat(v.py * kInvScale);
    putFloat(v.px * kInvScale);
    putFloat(-v.nz);
    putFloat(v.ny);
    putFloat(v.nx);
    putFloat(v.u);
    putFloat(v.v);
  }
  for (uint16_t i : m.indices) {
    out.push_back(static_cast<uint8_t>(i));
    out.push_back(static_cast<uint8_t>(i >> 8));
  }
  return out;
}

}  // namespace mkdata
