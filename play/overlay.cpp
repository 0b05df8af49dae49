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
const char* const ReplayPausedLine = "<Esc> لإنهاء العرض اضغط";

namespace {

struct Picture {
  Direct3DTexture9 texture;
  bool composed = false;
};
Picture pause_picture, replay_pause_picture, label_picture, fast_label_picture, hint_picture, notice_picture;
std::string notice_text;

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

void MakePause(bool replay) {
  if (replay) {
    Make(replay_pause_picture, PauseHeight, PauseTitle, {PauseLine, ReplayPausedLine});
  } else {
    Make(pause_picture, PauseHeight, PauseTitle, {PauseLine});
  }
}
void MakeLabel(bool fast) {
  Make(fast ? fast_label_picture : label_picture, LabelHeight, fast ? ReplayFastTitle : ReplayTitle,
       {ReplayPauseLine, fast ? ReplayNormalLine : ReplayFastLine, ReplayEndLine});
}
void MakeHint() { Make(hint_picture, HintHeight, "", {ReplayHint}); }

void Draw(const Picture& p, float x, float y, int height) {
  if (!Device || !p.texture) return;
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_BLENDFACTOR, panel::FieldBlendFactor);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
  DrawSprite(p.texture, x, y, OverlayWidth, static_cast<float>(height));
}

}  // namespace

void PrepareOverlay() {
  if (!Device) return;
  MakePause(false);
  MakePause(true);
  MakeLabel(false);
  MakeLabel(true);
  MakeHint();
}

void DrawPausePanel(float x, float y, bool replay) {
  if (!Device) return;
  MakePause(replay);
  Draw(replay ? replay_pause_picture : pause_picture, x, y, PauseHeight);
}

void DrawReplayLabel(float x, float y, bool fast) {
  if (!Device) return;
  MakeLabel(fast);
  Draw(fast ? fast_label_picture : label_picture, x, y, LabelHeight);
}

void DrawReplayHint(float x, float y) {
  if (!Device) return;
  MakeHint();
  Draw(hint_picture, x, y, HintHeight);
}

void SetNoticeText(const std::string& text) {
  if (text == notice_text) return;
  notice_text = text;
  notice_picture.composed = false;
  if (Device && !text.empty()) Make(notice_picture, NoticeHeight, "", {text});
}

void DrawNotice(float x, float y) {
  if (!Device || notice_text.empty()) return;
  if (!notice_picture.composed) Make(notice_picture, NoticeHeight, "", {notice_text});
  Draw(notice_picture, x, y, NoticeHeight);
}

void ReleaseOverlay() {
  for (Picture* p : {&pause_picture, &replay_pause_picture, &label_picture, &fast_label_picture,
                     &hint_picture, &notice_picture}) {
    p->texture.Release();
    p->composed = false;
  }
}

}  // namespace play
