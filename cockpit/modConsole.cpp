#include "cockpit/modConsole.h"

#include <SDL.h>

#include <cmath>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/messages.h"
#include "cockpit/debrief_view.h"
#include "cockpit/message_panel.h"
#include "cockpit/modSprite.h"
#include "lessons/modLessons.h"
#include "world/D3DX9.h"
#include "world/modFace.h"
#include "world/modTex.h"

float GaugeA = 0, GaugeB = 0;
float PitchDial[2] = {0, 0};
float BankDial[2] = {0, 0};

namespace {

Direct3DTexture9 texAp, texMap, texArrow, texConsole, texHc;
const TextureFile ApImage{"\\data\\ap.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR,
                          D3DX_FILTER_LINEAR};
const TextureFile MapImage{"\\data\\map.lemsa", 512, 512, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE,
                           D3DX_FILTER_NONE};
const TextureFile ArrowImage{"\\data\\arrow.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR,
                             D3DX_FILTER_LINEAR};
const TextureFile ConsoleImage{"\\data\\console.lemsa", 512, 128, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE,
                               D3DX_FILTER_NONE};
const TextureFile HcImage{"\\data\\hc.lemsa", 64, 64, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, D3DX_FILTER_NONE};
Direct3DTexture9 MessageTexture;
Direct3DSurface9 MessageSurface;
float BaseFontSize = 21.0f;
float DotsPerInch = 96.0f;
std::vector<std::uint32_t> MessagePixels;

void DrawDirectionArrow() {
  SpriteRect arrow;
  float s = 0, c = 1;
  if (DirectionArrow(&arrow, &s, &c)) DrawSpriteRotated(texArrow, arrow.x, arrow.y, arrow.w, arrow.h, s, c);
}

void DrawMap() {
  D3DXVECTOR3 p;
  AP().GetPosition(&p);
  DrawSpriteWindow(texMap, 132, 132, 256, 256, 0.5f, p.x * 0.00048828125f - 0.25f,
                   -(p.z * 0.00048828125f) - 0.25f);

  SpriteRect marker;
  if (AirportMarker(p, &marker)) DrawSprite(texAp, marker.x, marker.y, marker.w, marker.h);

  D3DXVECTOR3 f;
  AP().GetDirection(&f);
  f.y = 0;
  ql::Vec3Normalize(&f, &f);
  DrawSpriteRotated(texArrow, 132, 132, 24, 24, -f.x, f.z);
}

}  // namespace

bool AirportMarker(const D3DXVECTOR3& p, SpriteRect* out) {
  const bool first = p.x > -900.0f;
  const D3DXVECTOR3& airport = first ? AirportPos1 : AirportPos2;
  const float hx = first ? 16.0f : 2.0f;
  const float hy = first ? 2.0f : 16.0f;
  const float mx = (airport.x - p.x) * 0.25f + 132.0f;
  const float my = 132.0f - (airport.z - p.z) * 0.25f;
  float left = mx - hx, right = mx + hx, top = my - hy, bottom = my + hy;
  if (left < 4) left = 4;
  if (right > 259) right = 260;
  if (top < 4) top = 4;
  if (bottom > 259) bottom = 260;
  const float w = right - left, h = bottom - top;
  if (!(w > 0 && h > 0)) return false;
  *out = {(left + right) / 2, (top + bottom) / 2, w, h};
  return true;
}

bool ArrowPlacement(const D3DXVECTOR3& checkpoint, const D3DXMATRIX& orientation, SpriteRect* at, float* s,
                    float* c) {
  D3DXVECTOR3 d;
  ql::Vec3Subtract(&d, &checkpoint, &CameraPosition);
  if (ql::Vec3LengthSq(&d) < 10000.0f) return false;
  ql::Vec3TransformNormal(&d, &d, &orientation);
  d.y = 0;
  D3DXVECTOR3 n;
  ql::Vec3Normalize(&n, &d);
  const float bs = BankDial[0], bc = BankDial[1];
  const float b = bc * n.x - bs * n.z;
  const float e = bc * n.z + bs * n.x;
  const float r = HalfHeight - 125.0f;
  *at = {HalfWidth + r * b, HalfHeight - r * e, 48, 48};
  *s = -b;
  *c = e;
  return true;
}

bool DirectionArrow(SpriteRect* at, float* s, float* c) {
  D3DXVECTOR3 p;
  if (!GetCheckpoint(&p)) return false;
  D3DXMATRIX orientation;
  AP().GetOrientation(&orientation);
  return ArrowPlacement(p, orientation, at, s, c);
}

MarkerFace CheckpointMarker(std::int32_t kind) {
  switch (kind) {
    case Stop:
      return {&texCheck2, 6, 8};
    case Touch:
      return {&texCheckT, 4, 4};
    case TouchClimb:
      return {&texCheck, 10, 10};
    default:
      return {&texCheck, 4, 4};
  }
}

void LoadConsole() {
  // The panel's picture: fixed 512 x 256 pixels; the font size in points follows the display's
  // density so that the em stays 28 pixels.
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 1.0f) {
    DotsPerInch = hdpi;
  }
  BaseFontSize = panel::BaseFontSizeFor(DotsPerInch);
  MessagePixels.assign(panel::Width * panel::Height, 0);
  if (panel::ArabicFontFamily().empty()) {
    ShowMessageBox(ProgramTitle, std::string("No Arabic font was found (the package ") +
                                     panel::ArabicFontPackage() + " provides " + panel::ArabicFontWanted() +
                                     "); the lesson texts cannot be shown properly.");
  }

  texAp = LoadTexture(Device, ApImage);
  texMap = LoadTexture(Device, MapImage);
  texArrow = LoadTexture(Device, ArrowImage);
  MessageTexture = Device.CreateTexture(512, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  MessageSurface = MessageTexture.GetSurfaceLevel(0);
  texConsole = LoadTexture(Device, ConsoleImage);
  texHc = LoadTexture(Device, HcImage);
}

void PrefetchConsole() {
  for (const TextureFile* file : {&ApImage, &MapImage, &ArrowImage, &ConsoleImage, &HcImage})
    PrefetchTexture(*file);
}

void ReleaseConsole() {
  debrief::ReleaseView();
  MessageSurface.Release();
  MessageTexture.Release();
  texConsole.Release();
  texArrow.Release();
  texMap.Release();
  texAp.Release();
  texHc.Release();
}

void SetInstrumentValues(float a, float b, float c, float d) {
  GaugeA = a * 2500.0f;
  if (GaugeA > 187.0f) GaugeA = 187.0f;
  GaugeB = b * 737000.0f;
  PitchDial[0] = -c;
  PitchDial[1] = std::sqrt(1.0f - c * c);
  BankDial[0] = -d;
  BankDial[1] = std::sqrt(1.0f - d * d);
}

void RenderInstruments() {
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  {
    const float w2 = 2.0f * HalfWidth;
    Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DXVECTOR3 p;
    if (GetCheckpoint(&p)) {
      Device.SetRenderState(D3DRS_ZENABLE, 1);
      const MarkerFace marker = CheckpointMarker(GetCheckpointKind());
      DrawFace(*marker.texture, p, marker.width, marker.height, true);
    }
    Device.SetRenderState(D3DRS_ZENABLE, 0);
    Device.SetRenderState(D3DRS_BLENDFACTOR, 0x00E0E0E0u);
    DrawDirectionArrow();
    DrawMap();
    Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
    DrawSprite(texConsole, w2 - 260, 68, 512, 128);
    DrawSprite(texAp, w2 - 387 + GaugeB, 20, 2 * GaugeB + 1, 15);
    DrawSprite(texAp, w2 - 387 + GaugeA, 48, 2 * GaugeA + 1, 15);
    Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawSpriteRotated(texHc, w2 - 348, 96, 64, 64, BankDial[0], BankDial[1]);
    DrawSpriteRotated(texHc, w2 - 92, 96, 64, 64, PitchDial[0], PitchDial[1]);
  }
}

bool MessagePanelShown() { return !MessagePixels.empty() && MessageTexture; }

void RenderMessagePanel() {
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_BLENDFACTOR, panel::FieldBlendFactor);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
  DrawSprite(MessageTexture, HalfWidth, HalfHeight, 512, 256);
}

void Render() {
  if (LessonMode == Flight || LessonMode == FreeFlight) {
    RenderInstruments();
  } else {
    RenderMessagePanel();
  }
}

void ShowMessage(const std::string& title, const std::vector<std::string>& lines, const std::string& footer) {
  if (MessagePixels.empty()) MessagePixels.assign(panel::Width * panel::Height, 0);
  panel::Compose(title, lines, footer, DotsPerInch, MessagePixels.data());
  const RECT_ whole{0, 0, panel::Width, panel::Height};
  if (MessageSurface) MessageSurface.SetData(&whole, 524288, MessagePixels.data());
}
