#include "cockpit/debrief_view.h"

#include <cmath>
#include <vector>

#include "base/frame_state.h"
#include "cockpit/message_panel.h"
#include "cockpit/modSprite.h"

namespace debrief {
namespace {

Direct3DTexture9 picture_texture;
int picture_width = 0, picture_height = 0;
bool picture_shown = false;

Direct3DTexture9 strip_texture;
std::string strip_text;
std::vector<std::uint32_t> strip_pixels;

bool Upload(Direct3DTexture9* texture, int width, int height, int* haveWidth, int* haveHeight,
            const std::uint32_t* pixels) {
  if (!Device) return false;
  if (!*texture || *haveWidth != width || *haveHeight != height) {
    texture->Release();
    *texture = Device.CreateTexture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1,
                                    0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    *haveWidth = width;
    *haveHeight = height;
  }
  if (!*texture) return false;
  Direct3DSurface9 surface = texture->GetSurfaceLevel(0);
  const RECT_ whole{0, 0, width, height};
  const bool ok = surface && surface.SetData(&whole, static_cast<std::uint32_t>(width * height * 4), pixels);
  surface.Release();
  return ok;
}

}  // namespace

void ShowPicture(const std::uint32_t* pixels, int width, int height) {
  picture_shown = Upload(&picture_texture, width, height, &picture_width, &picture_height, pixels);
}

void HidePicture() { picture_shown = false; }

bool PictureShown() { return picture_shown; }

void ComposeStrip(const std::string& text, std::uint32_t* pixels) {
  panel::ComposeFramed(pixels, StripWidth, StripHeight, [&](panel::PanelText& writer) {
    // Centred both ways, in gold.
    const double px = 19;
    const double h = writer.Measure(text, px).height;
    writer.Show(text, px, StripWidth / 2.0, StripHeight / 2.0 - h / 2, {0.95, 0.80, 0.35}, 0.5);
  });
}

void ShowBestStrip(const std::string& text) {
  if (text == strip_text) return;
  strip_text = text;
  if (text.empty() || !Device) return;
  strip_pixels.assign(static_cast<std::size_t>(StripWidth) * StripHeight, 0);
  ComposeStrip(text, strip_pixels.data());
  int w = 0, h = 0;
  if (strip_texture) w = StripWidth, h = StripHeight;
  Upload(&strip_texture, StripWidth, StripHeight, &w, &h, strip_pixels.data());
}

void RenderPicture() {
  if (!picture_shown || !picture_texture) return;
  // Drawn opaque, as composed (and as kept in the picture file).
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  // Half a pixel up and left: pixel centres lie at whole coordinates, so each texel then covers
  // one pixel of the screen and the picture is as sharp as composed.
  DrawSprite(picture_texture, std::floor(HalfWidth) - 0.5f, std::floor(HalfHeight) - 0.5f,
             static_cast<float>(picture_width), static_cast<float>(picture_height));
}

bool StripShown() { return !strip_text.empty() && strip_texture; }
int PictureWidth() { return picture_width; }
int PictureHeight() { return picture_height; }

void RenderStrip(float x, float y) {
  if (!StripShown()) return;
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_BLENDFACTOR, panel::FieldBlendFactor);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
  DrawSprite(strip_texture, x, y, static_cast<float>(StripWidth), static_cast<float>(StripHeight));
}

void ReleaseView() {
  picture_texture.Release();
  strip_texture.Release();
  picture_shown = false;
  picture_width = picture_height = 0;
  strip_text.clear();
}

}  // namespace debrief
