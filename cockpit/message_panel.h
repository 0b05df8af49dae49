// The message panel's picture: 512 x 256 pixels composed with Pango and Cairo, Arabic shaped and laid
// out right to left inside left-to-right lines, each text centred by its measured width.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace panel {

constexpr int Width = 512;
constexpr int Height = 256;

// Font size in points that gives a 28-pixel em on a display of the given dots per inch.
float BaseFontSizeFor(float dotsPerInch);

// The Arabic font of every panel, named once here: Noto Naskh Arabic, whose ink fits the lines'
// 32-pixel pitch at the 28-pixel em (Amiri's tall marks meet the next line's). ArabicFontPackage is
// the Debian package that installs it, for the message when it is missing.
const char* ArabicFontWanted();
const char* ArabicFontPackage();

// The family fontconfig gives for ArabicFontWanted, provided it covers the Arabic letters; empty
// when no Arabic font is installed. Panels use this family.
std::string ArabicFontFamily();

struct Rgb {
  double r, g, b;
};

// The frame every panel's picture has: the dark teal margin, four pixels wide, around a black field.
constexpr Rgb FrameColour{0, 32 / 255.0, 32 / 255.0};
void DrawFrame(cairo_t* cr, int width, int height);

// Texts drawn into a picture the way the panels lay them out: in ArabicFontFamily (Sans when there
// is none), left-to-right lines holding right-to-left runs, no automatic direction, one paragraph,
// no wrapping; the em in pixels, (x, y) the top-left corner of the logical box unless aligned.
class PanelText {
 public:
  explicit PanelText(cairo_t* cr);
  ~PanelText();
  PanelText(const PanelText&) = delete;
  PanelText& operator=(const PanelText&) = delete;

  struct Extent {
    double width, height;
  };
  // The logical box of text at this size, without drawing it.
  Extent Measure(const std::string& text, double px, bool bold = false);
  // Draws text and gives its width; align 0 puts its left edge at x, 0.5 its middle, 1 its right
  // edge. A halo strokes a dark outline under the letters.
  double Show(const std::string& text, double px, double x, double y, const Rgb& colour, double align = 0.0,
              bool bold = false, bool halo = false);

 private:
  cairo_t* cr_;
  PangoLayout* layout_;
  PangoFontDescription* font_;
};

// A panel's picture drawn into pixels (width x height, rows from the top, as Cairo's RGB24 leaves
// them): the frame, then texts(writer) for what stands in it.
void ComposeFramed(std::uint32_t* pixels, int width, int height,
                   const std::function<void(PanelText&)>& texts);

// The footer (the keys to press) at 0.7 of the lines' size, the top of its logical box at this row:
// its ink ends some five rows above the field's last and stays some six rows clear of a fifth
// line's (the shipped panels meet at 214 and are cut at 226).
constexpr double FooterScale = 0.7;
constexpr double FooterTop = 220.0;

// The panels are added over the scene darkened to this fraction of it (the blend factor of the
// device's ONE / BLENDFACTOR blend, the same for red, green and blue): a quarter, so that over the
// brightest scene, white, the field stays dark enough for every text's colour to stand 4.5 : 1 or
// more against it.
constexpr std::uint32_t FieldBlendFactor = 0x00404040u;

struct Placement {
  double x, y;  // top-left corner of the text's logical box
  double width;
};

// Composes the panel into pixels (blue, green, red, 0 per pixel, rows from the top).
// dotsPerInch only changes how BaseFontSize is expressed, never the pixel size of the text.
// placements, when given, receives the title, each line and the footer in that order.
void Compose(const std::string& title, const std::vector<std::string>& lines, const std::string& footer,
             float dotsPerInch, std::uint32_t* pixels, std::vector<Placement>* placements = nullptr);

}  // namespace panel
