#include "play/overlay.h"

#include "base/frame_state.h"
#include "cockpit/message_panel.h"
#include "cockpit/modSprite.h"

namespace play {

const char* const PauseTitle = "إيقاف مؤقت";
const char* const PauseLine = "<P> للاستمرار اضغط";
const char* const ReplayTitle = "إعادة عرض الرحلة";
const char* const ReplayFastTitle = "إعادة عرض الرحلة بأربعة أضعاف السرعة";
const char* const ReplayPauseLine = "<P> للإيقاف المؤقت اضغط";
const char* const ReplayFastLine = "<F> للعرض السريع اضغط";
const char* const ReplayNormalLine = "<F> للسرعة العادية اضغط";
const char* const ReplayEndLine = "<Esc> لإنهاء العرض اضغط";
const char* const ReplayHint = "<R> لمشاهدة آخر رحلة اضغط";

namespace {

struct Picture {
  Direct3DTexture9 texture;
  bool composed = false;
};
Picture pause_picture, label_picture, fast_label_picture, hint_picture;

void Make(Picture& p, int height, const std::string& title, const std::vector<std::string>& lines) {
  if (p.composed) return;
  if (!p.texture) {
    p.texture = Device.CreateTexture(OverlayWidth, static_cast<std::uint32_t>(height), 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED);
    if (!p.texture) return;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(OverlayWidth) * height);
  ComposeOverlay(title, lines, height, pixels.data());
  const RECT_ whole{0, 0, OverlayWidth, height};
  Direct3DSurface9 surface = p.texture.GetSurfaceLevel(0);
  if (surface) surface.SetData(&whole, static_cast<std::uint32_t>(pixels.size() * 4), pixels.data());
  p.composed = true;
}

}  // namespace

void ComposeOverlay(const std::string& title, const std::vector<std::string>& lines, int height,
                    std::uint32_t* pixels) {
  // The message panel's frame and its way of laying out the pack's texts.
  panel::ComposeFramed(pixels, OverlayWidth, height, [&](panel::PanelText& writer) {
    const panel::Rgb titleColour{160 / 255.0, 160 / 255.0, 160 / 255.0},
        lineColour{0, 160 / 255.0, 160 / 255.0};
    const bool lone = lines.empty();
    if (!title.empty())
      writer.Show(title, lone ? 20.0 : 26.0, OverlayWidth * 0.5, lone ? 2.0 : 4.0, titleColour, 0.5);
    double y = title.empty() ? (height - 28.0 * static_cast<double>(lines.size())) * 0.5 - 4.0 : 38.0;
    for (const std::string& line : lines) {
      writer.Show(line, 20.0, OverlayWidth * 0.5, y, lineColour, 0.5);
      y += 28.0;
    }
  });
  for (int i = 0; i < OverlayWidth * height; ++i) pixels[i] &= 0x00FFFFFFu;
}

namespace {

void MakePause() { Make(pause_picture, PauseHeight, PauseTitle, {PauseLine}); }
void MakeLabel(bool fast) {
  Make(fast ? fast_label_picture : label_picture, LabelHeight, fast ? ReplayFastTitle : ReplayTitle,
       {ReplayPauseLine, fast ? ReplayNormalLine : ReplayFastLine, ReplayEndLine});
}
void MakeHint() { Make(hint_picture, HintHeight, "", {ReplayHint}); }

}  // namespace

void PrepareOverlay() {
  if (!Device) return;
  MakePause();
  MakeLabel(false);
  MakeLabel(true);
  MakeHint();
}

void DrawOverlay(const OverlayState& state) {
  if (!Device) return;
  const bool any = state.paused || state.replaying || state.replayHint;
  if (!any) return;
  // Added over the scene darkened by half, as the message panel is.
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_BLENDFACTOR, 0x00808080u);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
  if (state.replaying) {
    MakeLabel(state.fast);
    const Picture& label = state.fast ? fast_label_picture : label_picture;
    if (label.texture)
      DrawSprite(label.texture, HalfWidth, 2.0f * HalfHeight - LabelHeight * 0.5f - 16.0f, OverlayWidth,
                 LabelHeight);
  }
  if (state.paused) {
    MakePause();
    if (pause_picture.texture)
      DrawSprite(pause_picture.texture, HalfWidth, HalfHeight, OverlayWidth, PauseHeight);
  } else if (state.replayHint) {
    MakeHint();
    if (hint_picture.texture)
      DrawSprite(hint_picture.texture, HalfWidth, HalfHeight + 128.0f + 8.0f + HintHeight * 0.5f,
                 OverlayWidth, HintHeight);
  }
}

void ReleaseOverlay() {
  for (Picture* p : {&pause_picture, &label_picture, &fast_label_picture, &hint_picture}) {
    p->texture.Release();
    p->composed = false;
  }
}

}  // namespace play
