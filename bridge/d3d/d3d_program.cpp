// Shader programs: a vertex and a pixel shader linked into one OpenGL program per pair and
// variant, and the constants uploaded to its uniforms where they changed since it last saw them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "d3d/d3d_device.h"
#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

LinkedProgram* Device::Link(Shader* vs, Shader* ps, int variant) {
  LinkedProgram& p = programs_[{vs, reinterpret_cast<const char*>(ps) + variant}];
  p.vs = vs;
  p.ps = ps;
  const bool clip = (variant & kVariantClip) != 0;
  const bool flat = (variant & kVariantFlat) != 0;
  std::string vsText = shader::VertexSourceFor(vs->program(), ps->program());
  if (clip) vsText = VertexSourceWithClipPlanes(vsText);
  if (flat) vsText = shader::WithFlatColours(vsText);
  GLuint vsObject = vs->compiled(clip);
  bool own = false;
  if (vsText != vs->source(clip)) {
    vsObject = CompileStage(GL_VERTEX_SHADER, vsText);
    own = true;
    if (!vsObject) return &p;
  }
  const int alpha = variant & kVariantAlpha;
  GLuint psObject = ps->compiled(alpha);
  bool ownPs = false;
  if (flat) {
    // Interpolation qualifiers must agree between the stages, so the pixel side is made flat too.
    const std::string psText = shader::WithFlatColours(ps->source(alpha));
    if (psText != ps->source(alpha)) {
      psObject = CompileStage(GL_FRAGMENT_SHADER, psText);
      ownPs = true;
      if (!psObject) {
        if (own) glDeleteShader(vsObject);
        return &p;
      }
    }
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vsObject);
  glAttachShader(prog, psObject);
  glLinkProgram(prog);
  glDetachShader(prog, vsObject);
  glDetachShader(prog, psObject);
  if (own) glDeleteShader(vsObject);
  if (ownPs) glDeleteShader(psObject);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetProgramInfoLog(prog, sizeof(log) - 1, nullptr, log);
    for (char& c : log)
      if (c == '\n') c = ' ';
    std::fprintf(stderr, "Quillon: the vertex and pixel programs do not link: %s\n", log);
    glDeleteProgram(prog);
    return &p;
  }
  p.name = prog;
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
    auto is = [&](const char* base) {
      return std::strcmp(name, base) == 0 || (std::strncmp(name, base, std::strlen(base)) == 0 &&
                                              std::strcmp(name + std::strlen(base), "[0]") == 0);
    };
    if (is("vc"))
      p.vcSize = size;
    else if (is("pc"))
      p.pcSize = size;
    else if (is("vi"))
      p.viSize = size;
    else if (is("pi"))
      p.piSize = size;
    else if (is("vb"))
      p.vbSize = size;
    else if (is("pb"))
      p.pbSize = size;
  }
  p.vc = glGetUniformLocation(prog, "vc");
  p.pc = glGetUniformLocation(prog, "pc");
  p.vi = glGetUniformLocation(prog, "vi");
  p.pi = glGetUniformLocation(prog, "pi");
  p.vb = glGetUniformLocation(prog, "vb");
  p.pb = glGetUniformLocation(prog, "pb");
  auto consecutive = [&](GLint base, GLint size, const char* name) {
    if (base < 0 || size < 2) return true;
    char element[32];
    std::snprintf(element, sizeof(element), "%s[%d]", name, size - 1);
    return glGetUniformLocation(prog, element) == base + size - 1;
  };
  p.vcConsecutive = consecutive(p.vc, p.vcSize, "vc");
  p.pcConsecutive = consecutive(p.pc, p.pcSize, "pc");
  p.posfix = glGetUniformLocation(prog, "q_posfix");
  p.zfix = glGetUniformLocation(prog, "q_zfix");
  p.frontsign = glGetUniformLocation(prog, "q_frontsign");
  p.alphatest = glGetUniformLocation(prog, "q_alphatest");
  p.clip = glGetUniformLocation(prog, "q_clip");
  glUseProgram(prog);
  currentProgram_ = prog;
  char sampler[16];
  for (const shader::SamplerUse& s : ps->program().samplers) {
    std::snprintf(sampler, sizeof(sampler), "ps_s%d", s.reg);
    const GLint loc = glGetUniformLocation(prog, sampler);
    if (loc >= 0 && s.reg >= 0 && s.reg < kPixelSamplers) glUniform1i(loc, s.reg);
  }
  for (const shader::SamplerUse& s : vs->program().samplers) {
    std::snprintf(sampler, sizeof(sampler), "vs_s%d", s.reg);
    const GLint loc = glGetUniformLocation(prog, sampler);
    if (loc >= 0 && s.reg >= 0 && s.reg < kVertexSamplers) glUniform1i(loc, kPixelSamplers + s.reg);
  }
  if (p.zfix >= 0) glUniform2f(p.zfix, clipControl_ ? 1.0f : 2.0f, clipControl_ ? 0.0f : -1.0f);
  return &p;
}

bool Device::UseProgram() {
  if (!programDirty_) return program_ && program_->name;
  if (!vs_ || !ps_) return false;
  const int variant = (rs_[D3DRS_ALPHATESTENABLE] ? kVariantAlpha : 0) |
                      ((rs_[D3DRS_CLIPPLANEENABLE] & 0x3F) ? kVariantClip : 0) |
                      (rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? kVariantFlat : 0);
  auto it = programs_.find({vs_, reinterpret_cast<const char*>(ps_) + variant});
  program_ = it != programs_.end() ? &it->second : Link(vs_, ps_, variant);
  programDirty_ = false;
  if (!program_->name) return false;
  if (currentProgram_ != program_->name) {
    glUseProgram(program_->name);
    currentProgram_ = program_->name;
  }
  return true;
}

void Device::UploadUniforms(LinkedProgram& p) {
  auto upload = [](GLint loc, GLint size, bool consecutive, std::uint64_t* seen, std::uint64_t latest,
                   const std::uint64_t* stamps, const float(*regs)[4]) {
    if (*seen >= latest) return;
    if (loc >= 0) {
      GLint lo = -1, hi = -1;
      for (GLint i = 0; i < size; ++i)
        if (stamps[i] > *seen) {
          if (lo < 0) lo = i;
          hi = i;
        }
      if (lo >= 0) {
        if (consecutive)
          glUniform4fv(loc + lo, hi - lo + 1, regs[lo]);
        else
          glUniform4fv(loc, hi + 1, regs[0]);
      }
    }
    *seen = latest;
  };
  upload(p.vc, p.vcSize, p.vcConsecutive, &p.seenVc, vcLatest_, vcStamp_, vc_);
  upload(p.pc, p.pcSize, p.pcConsecutive, &p.seenPc, pcLatest_, pcStamp_, pc_);
  if (p.seenInts < intsLatest_) {
    if (p.vi >= 0) glUniform4iv(p.vi, std::min(p.viSize, 16), vi_[0]);
    if (p.pi >= 0) glUniform4iv(p.pi, std::min(p.piSize, 16), pi_[0]);
    p.seenInts = intsLatest_;
  }
  if (p.seenBools < boolsLatest_) {
    if (p.vb >= 0) glUniform1iv(p.vb, std::min(p.vbSize, 16), vb_);
    if (p.pb >= 0) glUniform1iv(p.pb, std::min(p.pbSize, 16), pb_);
    p.seenBools = boolsLatest_;
  }
  const float fx = 1.0f / static_cast<float>(targetWidth_ ? targetWidth_ : 1);
  const float fy = 1.0f / static_cast<float>(targetHeight_ ? targetHeight_ : 1);
  if (p.posfix >= 0 && (p.posfixValue[0] != fx || p.posfixValue[1] != fy)) {
    glUniform4f(p.posfix, fx, fy, 0.0f, 0.0f);
    p.posfixValue[0] = fx;
    p.posfixValue[1] = fy;
  }
  // Direct3D counts clockwise as front, unless clockwise faces are the ones culled.
  const float front = rs_[D3DRS_CULLMODE] == D3DCULL_CW ? -1.0f : 1.0f;
  if (p.frontsign >= 0 && p.frontValue != front) {
    glUniform1f(p.frontsign, front);
    p.frontValue = front;
  }
  if (p.alphatest >= 0) {
    const bool on = rs_[D3DRS_ALPHATESTENABLE] != 0;
    const float func =
        on ? static_cast<float>(rs_[D3DRS_ALPHAFUNC] >= 1 && rs_[D3DRS_ALPHAFUNC] <= 8 ? rs_[D3DRS_ALPHAFUNC]
                                                                                       : 8u)
           : 8.0f;
    const float ref = on ? static_cast<float>(rs_[D3DRS_ALPHAREF] & 0xFF) : 0.0f;
    if (p.alphaValue[0] != func || p.alphaValue[1] != ref) {
      glUniform2f(p.alphatest, func, ref);
      p.alphaValue[0] = func;
      p.alphaValue[1] = ref;
    }
  }
  if (p.clip >= 0 && p.seenClip != clipStamp_) {
    // A disabled plane goes over as w >= 0, which keeps every vertex in front of the eye: some
    // implementations clip with every distance the program writes, enabled or not.
    float planes[kClipPlanes][4];
    const std::uint32_t enabled = rs_[D3DRS_CLIPPLANEENABLE];
    for (int i = 0; i < kClipPlanes; ++i) {
      static const float keep[4] = {0, 0, 0, 1};
      std::memcpy(planes[i], (enabled >> i) & 1 ? clipPlanes_[i] : keep, sizeof(planes[i]));
    }
    glUniform4fv(p.clip, kClipPlanes, planes[0]);
    p.seenClip = clipStamp_;
  }
}

}  // namespace quillon::d3d
