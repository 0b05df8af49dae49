#include "cockpit/coach_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/frame_state.h"
#include "cockpit/overlay_picture.h"
#include "lessons/modLessons.h"
#include "sound/modDS.h"

namespace coach {
namespace {

using namespace line_layout;

constexpr panel::Rgb CorrectionColour{1.0, 0.85, 0.48};
constexpr panel::Rgb PraiseColour{0.62, 0.95, 0.62};

std::string text;
bool praised = false;
int remaining = 0;
const std::string none;

// The picture goes into a texture only as wide as the box needs (256, 512 or 1024 texels): every
// texel drawn costs its blend, a line is shown for seconds at a time.
Direct3DTexture9 texture;
int textureWidth = 0;
std::vector<std::uint32_t> pixels, columns;
std::string composedText;
bool composedPraise = false;
int composedRoom = -1, boxWidth = 0;
int compositions = 0;

}  // namespace

void Say(const std::string& line, bool praise) {
  if (line.empty()) {
    ClearLine();
    return;
  }
  text = line;
  praised = praise;
  remaining = LineSteps;
  PlayCoachTone(praise);
}

void StepLine() {
  if (remaining > 0 && --remaining == 0) text.clear();
}

void ClearLine() {
  remaining = 0;
  text.clear();
}

bool LineShown() { return remaining > 0; }
const std::string& LineText() { return remaining > 0 ? text : none; }
bool LinePraise() { return remaining > 0 && praised; }
int LineCompositions() { return compositions; }

ScreenRect LineRect(int windowWidth, int windowHeight) {
  const int height = std::min(BoxHeight, std::max(0, windowHeight));
  // The map takes 4 to 260 at the left, the console 4 to 132 down and 516 in from the right.
  const int gap = windowWidth - 516 - 260 - 16;
  if (gap >= 480) return {268, 8, std::min(gap, TextureWidth), height};
  if (windowWidth >= 600) return {268, 140, std::min(windowWidth - 276, TextureWidth), height};
  return {8, 8, std::max(0, std::min(windowWidth - 16, TextureWidth)), height};
}

int ComposeLine(const std::string& line, bool praise, int maxWidth, std::uint32_t* out) {
  // Measured first on a scratch surface: the box is as wide as the text needs.
  double em = Em, width = 0;
  {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    {
      panel::PanelText w(cr);
      width = w.Measure(line, em, true).width;
      const double room = maxWidth - 2 * Padding;
      if (width > room && width > 0) {
        em = std::max(SmallestEm, std::floor(Em * room / width));
        width = w.Measure(line, em, true).width;
      }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
  }
  const int box =
      std::clamp(static_cast<int>(std::ceil(width + 2 * Padding)), 0, std::min(maxWidth, TextureWidth));
  overlay::ComposeOnField(out, TextureWidth, TextureHeight, box, BoxHeight, [&](panel::PanelText& w) {
    const double h = w.Measure(line, em, true).height;
    w.Show(line, em, box / 2.0, std::round((BoxHeight - h) / 2), praise ? PraiseColour : CorrectionColour,
           0.5, true);
  });
  return box;
}

void RenderLine() {
  if (LessonMode != Flight && LessonMode != FreeFlight) return;
  RenderLineIn(LineRect(static_cast<int>(2 * HalfWidth), static_cast<int>(2 * HalfHeight)));
}

void RenderLineIn(const ScreenRect& band) {
  if (remaining <= 0 || band.width <= 0) return;
  if (text != composedText || praised != composedPraise || band.width != composedRoom || !texture) {
    pixels.resize(static_cast<std::size_t>(TextureWidth) * TextureHeight);
    boxWidth = ComposeLine(text, praised, band.width, pixels.data());
    int width = 256;
    while (width < boxWidth && width < TextureWidth) width *= 2;
    if (width != textureWidth || !texture) {
      texture.Release();
      texture = overlay::MakeTexture(width, TextureHeight);
      textureWidth = width;
      if (!texture) return;
    }
    columns.resize(static_cast<std::size_t>(width) * TextureHeight);
    for (int y = 0; y < TextureHeight; ++y)
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * TextureWidth, width,
                  columns.begin() + static_cast<std::ptrdiff_t>(y) * width);
    overlay::Fill(texture, width, TextureHeight, columns.data());
    composedText = text;
    composedPraise = praised;
    composedRoom = band.width;
    ++compositions;
  }
  overlay::Draw(texture, textureWidth, TextureHeight, band.left + (band.width - boxWidth) / 2, band.top);
}

void ReleaseLine() {
  texture.Release();
  textureWidth = 0;
  composedText.clear();
  composedRoom = -1;
}

}  // namespace coach
