// The aircraft: state, commands, flight dynamics, ground contact, chase camera and drawing.
#pragma once

#include <cstdint>

#include "quillon_types.h"

class cAP {
 public:
  enum class Graphics { Load, None };  // None: flight model only (tests, tools)
  explicit cAP(Graphics graphics = Graphics::Load);
  ~cAP();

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

  // The flight model's fields (the aircraft's own module owns their meaning).
  struct State;
  State& state();
  const State& state() const;

 private:
  State* s_;
};

// The one aircraft, created on first use.
cAP& AP();
void ReleaseAP();
