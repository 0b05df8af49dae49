// The aircraft: state, commands, flight dynamics, ground contact, chase camera and drawing.
//
// Units: one world unit is one terrain cell, time is counted in steps of 1/256 s, so velocities are
// units per step and rates radians per step. The body basis is forward (nose), up and right (right
// wing); in model space the nose points along +z, the right wing along +x and up along +y.
#pragma once

#include <cstdint>

#include "device/d3d9.h"
#include "quillon_types.h"

enum EngineMode : std::int32_t { EngineOff = 0, EngineStarter = 1, EngineNormal = 2, EngineFull = 3 };

class cAP {
 public:
  enum class Graphics { Load, None };  // None: flight model only (tests, tools)
  explicit cAP(Graphics graphics = Graphics::Load);
  ~cAP();
  cAP(const cAP&) = delete;
  cAP& operator=(const cAP&) = delete;

  void Reset();
  void SetEngineMode(std::int32_t mode);
  void MoveFlaps(float amount);
  void MoveAilerons(float amount);
  void MoveElevators(float amount);
  void CenterControls();
  void Crash();
  void Step();
  void GetSpeed(float* out) const;
  void GetPosition(D3DXVECTOR3* out) const;
  void GetDirection(D3DXVECTOR3* out) const;
  void GetOrientation(D3DXMATRIX* out) const;

  void Render();
  void RenderShadow();

  // Drawing objects: shaders, declaration, texture.
  Direct3DPixelShader9 meshPixelShader;
  Direct3DVertexShader9 meshVertexShader;
  Direct3DPixelShader9 shadowPixelShader;
  Direct3DVertexShader9 shadowVertexShader;
  Direct3DVertexDeclaration vertexDeclaration;
  Direct3DTexture9 texture;
  // (The eight mesh parts are held by the drawing side, aircraft/cAP_draw.cpp.)

  // Lighting, recomputed every step; the sun's direction and the shadow pass, fixed when created.
  D3DXCOLOR sunColour{};
  D3DXCOLOR ambientColour{};
  D3DXCOLOR highlightColour{};
  D3DXVECTOR3 lightDir{};
  D3DXMATRIX lightView{};
  D3DXMATRIX lightProj{};

  // Hinge transforms of the moving parts in model space; always match the deflections.
  D3DXMATRIX partMatrixRl{}, partMatrixRr{}, partMatrixEl{}, partMatrixEr{}, partMatrixZl{}, partMatrixZr{};
  float elevator = 0.0f;  // radians, -0.5 .. 0.5
  float aileron = 0.0f;   // radians, -0.5 .. 0.5
  float flap = 0.0f;      // radians, -0.66 .. 0 (0 = retracted)

  D3DXMATRIX world{};  // model to world
  D3DXVECTOR3 position{};
  D3DXVECTOR3 velocity{};
  float speed = 0.0f;  // length of velocity, as of the last gear contact
  D3DXVECTOR3 forward{0, 0, 1};
  D3DXVECTOR3 up{0, 1, 0};
  D3DXVECTOR3 right{1, 0, 0};
  float rollRate = 0.0f;
  float pitchRate = 0.0f;
  float yawRate = 0.0f;
  float forwardSpeed = 0.0f;
  float sideSpeed = 0.0f;
  float upSpeed = 0.0f;
  float lightLevel = 1.0f;   // smoothed sunlight, 0 shadowed .. 1 lit
  std::int16_t crashed = 0;  // 0 flying, -1 crashed
  std::int32_t crashCountdown = 256;
  float thrust = 0.0f;
  std::int32_t engineMode = EngineOff;
  float turbineSpeed = 0.0f;  // also the turbine sound's frequency in Hz
  float roarLevel = 0.0f;

 private:
  friend struct cAPInternals;  // tests drive the two parts of Step on their own

  void UpdateEngine();
  void GroundContact();
  // The hinge matrix of one part: rotation by angle about the (normalised) axis around the hinge.
  static void HingeMatrix(D3DXMATRIX* out, const D3DXVECTOR3& axis, float angle, const D3DXVECTOR3& hinge);
  // A probe point is position plus scaled body axes; its depth is negative below the ground.
  enum class Axis : std::uint8_t { Up, Right, Forward };
  struct ProbeTerm {
    Axis axis;
    float scale;
  };
  double ProbeDepth(const ProbeTerm* terms, int count) const;
  // Meshes, texture, shaders, declaration and the sun's view (drawing side).
  void CreateGraphics();
  void ReleaseGraphics();

  bool graphics_ = false;
};

// What the aircraft tells the modules above it, connected by the main module at start-up (a hook
// left empty is not called). Step reports the values the instruments show, after the ground
// contact; Crash reports the crash first, before its sound and the engine going off.
struct AircraftEvents {
  void (*instruments)(float forwardSpeed, float thrust, float forwardY, float rightY) = nullptr;
  void (*crashed)() = nullptr;
};
void SetAircraftEvents(const AircraftEvents& events);

// The one aircraft, created on first use with its graphics.
cAP& AP();
// Creates the one aircraft with the given graphics if it does not exist yet (tests of the lesson
// flow use Graphics::None); AP() then returns it.
cAP& CreateAP(cAP::Graphics graphics);
void ReleaseAP();
// Names the aircraft's image file for decoding in the background before its graphics are made.
void PrefetchAircraftTexture();
