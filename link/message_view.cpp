#include "link/message_view.h"

#include <algorithm>
#include <cmath>

#include "base/frame_state.h"
#include "base/modUtil.h"
#include "cockpit/message_panel.h"
#include "cockpit/modSprite.h"
#include "device/d3d9.h"

namespace stationlink {
namespace {

constexpr panel::Rgb Gold{0.95, 0.80, 0.35};
constexpr panel::Rgb White{1, 1, 1};
constexpr char Heading[] = "رسالة من المدرب";

Direct3DTexture9 texture;
double shownUntil = -1;
std::vector<std::uint32_t> pixels;

}  // namespace

void ComposeMessage(const std::string& text, std::uint32_t* out) {
  panel::ComposeFramed(out, MessageWidth, MessageHeight, [&](panel::PanelText& writer) {
    writer.Show(Heading, 17, MessageWidth / 2.0, 8, Gold, 0.5);
    // As large as fits on one line, from 24 pixels down to 12.
    double px = 24;
    while (px > 12 && writer.Measure(text, px).width > MessageWidth - 24) px -= 1;
    const double h = writer.Measure(text, px).height;
    writer.Show(text, px, MessageWidth / 2.0, 34 + (MessageHeight - 34 - 4 - h) / 2, White, 0.5);
  });
}

void ShowMessageFromTeacher(const std::string& text) {
  if (!Device) return;
  pixels.assign(static_cast<std::size_t>(MessageWidth) * MessageHeight, 0);
  ComposeMessage(text, pixels.data());
  if (!texture)
    texture = Device.CreateTexture(MessageWidth, MessageHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  if (!texture) return;
  Direct3DSurface9 surface = texture.GetSurfaceLevel(0);
  const RECT_ whole{0, 0, MessageWidth, MessageHeight};
  const bool ok = surface && surface.SetData(&whole, MessageWidth * MessageHeight * 4, pixels.data());
  surface.Release();
  shownUntil = ok ? GetTime() + MessageSeconds : -1;
}

bool MessageShown() { return texture && GetTime() < shownUntil; }

play::Rect MessagePlace(float windowWidth, float /*windowHeight*/) {
  const float scale = std::min(1.0f, (windowWidth - 8.0f) / MessageWidth);
  const float w = MessageWidth * scale, h = MessageHeight * scale;
  const float x = std::floor(windowWidth / 2) - (scale == 1.0f ? 0.5f : 0.0f);
  return {x - w / 2, 4.0f, x + w / 2, 4.0f + h};
}

void DrawMessageIn(const play::Rect& at) {
  if (!MessageShown()) return;
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  DrawSprite(texture, (at.left + at.right) / 2, (at.top + at.bottom) / 2, at.right - at.left,
             at.bottom - at.top);
}

void ReleaseMessage() {
  texture.Release();
  shownUntil = -1;
  pixels.clear();
  pixels.shrink_to_fit();
}

}  // namespace stationlink
