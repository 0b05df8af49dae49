// A rectangle of the window in whole pixels, origin top-left: what an overlay covers, so that the
// overlays of one screen can be checked against each other.
#pragma once

struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Overlaps(const ScreenRect& o) const {
    return left < o.Right() && o.left < Right() && top < o.Bottom() && o.top < Bottom();
  }
  bool Inside(int windowWidth, int windowHeight) const {
    return left >= 0 && top >= 0 && Right() <= windowWidth && Bottom() <= windowHeight;
  }
};
