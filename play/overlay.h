// What play draws over the scene: the pause panel, the replay label and, on the panels, the hint
// that a flight can be replayed. Composed with Pango like the message panel, in its colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace play {

// Composes every picture (with the device up): the fonts and textures are made at start-up, not
// the first time the player pauses.
void PrepareOverlay();
// Each drawn centred at (x, y), added over the scene darkened by half as the message panel is.
void DrawPausePanel(float x, float y, bool replay);
void DrawReplayLabel(float x, float y, bool fast);
void DrawReplayHint(float x, float y);
void DrawNotice(float x, float y);
// The notice's text (composed now; empty hides nothing, the screen decides when it shows).
void SetNoticeText(const std::string& text);
void ReleaseOverlay();

// The texts (UTF-8, logical order; a key name leads its line, so that it stands at the line's left
// end as in the mission pack's texts).
extern const char* const PauseTitle;
extern const char* const PauseLine;
extern const char* const ReplayTitle;
extern const char* const ReplayFastTitle;
extern const char* const ReplayPauseLine;
extern const char* const ReplayFastLine;
extern const char* const ReplayNormalLine;
extern const char* const ReplayEndLine;
extern const char* const ReplayHint;
extern const char* const ReplayPausedLine;

// The pictures: width x height pixels (blue, green, red, 0), a title and lines.
constexpr int OverlayWidth = 512;
constexpr int PauseHeight = 128;
constexpr int LabelHeight = 128;
constexpr int HintHeight = 32;
constexpr int NoticeHeight = 32;
void ComposeOverlay(const std::string& title, const std::vector<std::string>& lines, int height,
                    std::uint32_t* pixels);

}  // namespace play
