#include "cockpit/frame_rate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "cockpit/modSprite.h"

void FrameRateMeter::NoteFrame(double now) {
  if (start_ < 0 || now < start_) {
    start_ = now;
    frames_ = 0;
    return;
  }
  ++frames_;
  const double elapsed = now - start_;
  if (elapsed >= Window) {
    framesPerSecond_ = frames_ / elapsed;
    frameMs_ = 1000.0 * elapsed / frames_;
    start_ = now;
    frames_ = 0;
  }
}

std::string FrameRateMeter::Text() const {
  if (!HasFigures()) return {};
  char text[48];
  // Below ten frames a second a tenth still tells something.
  std::snprintf(text, sizeof text, framesPerSecond_ < 10 ? "%.1f fps %.0f ms" : "%.0f fps %.1f ms",
                std::min(framesPerSecond_, 9999.0), std::min(frameMs_, 99999.0));
  return text;
}

void FrameRateMeter::Restart() { *this = FrameRateMeter{}; }

namespace {

// The glyphs a text can hold (and the space, which draws nothing), in a 4 x 4 grid of 32-pixel cells.
constexpr char Glyphs[] = "0123456789.fpsm-";
constexpr int CellPixels = 32, AtlasPixels = 4 * CellPixels;

bool shown = false;
FrameRateMeter meter;
Direct3DTexture9 glyphTexture;

// White figures with a dark outline, legible over the sky and the ground alike; premultiplied
// alpha, as Cairo draws it.
std::vector<std::uint32_t> ComposeGlyphs() {
  std::vector<std::uint32_t> pixels(AtlasPixels * AtlasPixels, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, AtlasPixels, AtlasPixels, AtlasPixels * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 22);
  for (int i = 0; Glyphs[i] != 0; ++i) {
    const char text[2] = {Glyphs[i], 0};
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Centred across the cell, on one baseline for all, so that the point sits low.
    const int column = i % 4, row = i / 4;
    const double x = column * CellPixels + (CellPixels - e.width) / 2 - e.x_bearing;
    const double y = row * CellPixels + 24.0;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return pixels;
}

}  // namespace

void ToggleFrameRate() {
  shown = !shown;
  meter.Restart();
}

bool FrameRateShown() { return shown; }

void NoteFramePresented(double now) {
  if (shown) meter.NoteFrame(now);
}

void InitFrameRate() {
  glyphTexture = Device.CreateTexture(AtlasPixels, AtlasPixels, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  if (!glyphTexture) return;
  const std::vector<std::uint32_t> pixels = ComposeGlyphs();
  const RECT_ whole{0, 0, AtlasPixels, AtlasPixels};
  Direct3DSurface9 level = glyphTexture.GetSurfaceLevel(0);
  if (level) level.SetData(&whole, static_cast<std::uint32_t>(pixels.size() * 4), pixels.data());
}

void ReleaseFrameRate() { glyphTexture.Release(); }

std::string FrameRateText() { return meter.HasFigures() ? meter.Text() : std::string("-- fps"); }

void RenderFrameRateAt(float y) {
  if (!shown || !glyphTexture) return;
  const std::string text = FrameRateText();
  using namespace frame_rate_layout;
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  float x = Left + Glyph / 2;
  for (const char c : text) {
    const char* at = std::char_traits<char>::find(Glyphs, sizeof Glyphs - 1, c);
    if (at) {
      const int i = static_cast<int>(at - Glyphs), column = i % 4, row = i / 4;
      DrawSpriteWindow(glyphTexture, x, y, Glyph, Glyph, 0.25f, 0.25f * static_cast<float>(column),
                       0.25f * static_cast<float>(row));
    }
    x += Advance;
  }
}
