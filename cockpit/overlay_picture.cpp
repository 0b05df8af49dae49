#include "cockpit/overlay_picture.h"

#include <cairo.h>

#include <algorithm>

#include "cockpit/modSprite.h"

namespace overlay {

void ComposeOnField(std::uint32_t* pixels, int textureWidth, int textureHeight, int boxWidth, int boxHeight,
                    const std::function<void(panel::PanelText&)>& texts) {
  std::fill(pixels, pixels + static_cast<std::ptrdiff_t>(textureWidth) * textureHeight, 0u);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                          textureWidth, textureHeight, textureWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, 0, 0, boxWidth, boxHeight);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, EdgeColour.r, EdgeColour.g, EdgeColour.b, FieldAlpha);
  cairo_paint(cr);
  cairo_rectangle(cr, 2, 2, boxWidth - 4, boxHeight - 4);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, FieldColour.r, FieldColour.g, FieldColour.b, FieldAlpha);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  {
    panel::PanelText writer(cr);
    texts(writer);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

Direct3DTexture9 MakeTexture(int width, int height) {
  return Device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

void Fill(const Direct3DTexture9& texture, int width, int height, const std::uint32_t* pixels) {
  if (!texture) return;
  Direct3DSurface9 level = texture.GetSurfaceLevel(0);
  const RECT_ whole{0, 0, width, height};
  if (level) level.SetData(&whole, static_cast<std::uint32_t>(width * height * 4), pixels);
}

void Draw(const Direct3DTexture9& texture, int width, int height, int left, int top) {
  if (!texture) return;
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Pixel centres lie on whole coordinates: the quad starts half a pixel before them, so that each
  // pixel takes one texel whole.
  DrawSprite(texture, static_cast<float>(left) + 0.5f * static_cast<float>(width) - 0.5f,
             static_cast<float>(top) + 0.5f * static_cast<float>(height) - 0.5f, static_cast<float>(width),
             static_cast<float>(height));
}

}  // namespace overlay
