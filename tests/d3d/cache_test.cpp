// Setting a state to the value it already has costs no OpenGL call: the OpenGL entry points that
// carry state are counted while a frame repeats the previous one's settings exactly.
#include <epoxy/gl.h>

#include "d3d/d3d_fixture.h"

namespace d3dtest {
namespace {

int g_calls = 0;

// Each wrapper counts and forwards to the entry point it replaced.
#define COUNTED(name, params, args)             \
  decltype(epoxy_##name) real_##name = nullptr; \
  void GLAPIENTRY counted_##name params {       \
    ++g_calls;                                  \
    real_##name args;                           \
  }
COUNTED(glEnable, (GLenum a), (a))
COUNTED(glDisable, (GLenum a), (a))
COUNTED(glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))
COUNTED(glBlendEquationSeparate, (GLenum a, GLenum b), (a, b))
COUNTED(glBlendColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
COUNTED(glDepthFunc, (GLenum a), (a))
COUNTED(glDepthMask, (GLboolean a), (a))
COUNTED(glColorMaski, (GLuint a, GLboolean b, GLboolean c, GLboolean d, GLboolean e), (a, b, c, d, e))
COUNTED(glSamplerParameteri, (GLuint a, GLenum b, GLint c), (a, b, c))
COUNTED(glSamplerParameterf, (GLuint a, GLenum b, GLfloat c), (a, b, c))
COUNTED(glUseProgram, (GLuint a), (a))
COUNTED(glUniform4fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))
COUNTED(glVertexAttribPointer, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f),
        (a, b, c, d, e, f))
COUNTED(glBindTexture, (GLenum a, GLuint b), (a, b))
COUNTED(glActiveTexture, (GLenum a), (a))
COUNTED(glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
COUNTED(glFramebufferRenderbuffer, (GLenum a, GLenum b, GLenum c, GLuint d), (a, b, c, d))
#undef COUNTED

void Install(bool on) {
#define SWAP(name)                   \
  do {                               \
    if (on) {                        \
      real_##name = epoxy_##name;    \
      epoxy_##name = counted_##name; \
    } else {                         \
      epoxy_##name = real_##name;    \
    }                                \
  } while (0)
  SWAP(glEnable);
  SWAP(glDisable);
  SWAP(glBlendFuncSeparate);
  SWAP(glBlendEquationSeparate);
  SWAP(glBlendColor);
  SWAP(glDepthFunc);
  SWAP(glDepthMask);
  SWAP(glColorMaski);
  SWAP(glSamplerParameteri);
  SWAP(glSamplerParameterf);
  SWAP(glUseProgram);
  SWAP(glUniform4fv);
  SWAP(glVertexAttribPointer);
  SWAP(glBindTexture);
  SWAP(glActiveTexture);
  SWAP(glViewport);
  SWAP(glFramebufferRenderbuffer);
#undef SWAP
}

class StateCache : public Device {};

TEST_F(StateCache, RepeatedSettingsMakeNoStateCalls) {
  Handle t = 0, s = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  tex_GetSurfaceLevel(t, 0, &s);
  const std::uint32_t texels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  surf_SetData(s, nullptr, sizeof texels, texels);
  surf_Release(s);
  const float constants[8] = {1, 0, 0, 1, 0, 1, 0, 1};
  auto frame = [&] {
    dev_SetRenderTarget(dev, 0, backBuffer);
    dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_NONE);
    dev_SetRenderState(dev, D3DRS_ALPHABLENDENABLE, 1);
    dev_SetRenderState(dev, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_SetRenderState(dev, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_SetRenderState(dev, D3DRS_ZFUNC, D3DCMP_LESS);
    dev_SetRenderState(dev, D3DRS_ZWRITEENABLE, 0);
    dev_SetSamplerState(dev, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev_SetTexture(dev, 0, t);
    UseTextured();
    dev_SetVertexShaderConstantF(dev, 0, constants, 2);
    dev_SetPixelShaderConstantF(dev, 0, constants, 2);
    return DrawList(PixelQuad(0, 0, 32, 32));
  };
  ASSERT_EQ(D3D_OK, frame());
  ASSERT_EQ(D3D_OK, frame());
  Install(true);
  g_calls = 0;
  const HRESULT_ hr = frame();
  const int calls = g_calls;
  Install(false);
  EXPECT_EQ(D3D_OK, hr);
  EXPECT_EQ(0, calls);

  // A change that does change something still reaches OpenGL.
  Install(true);
  g_calls = 0;
  dev_SetRenderState(dev, D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawList(PixelQuad(0, 0, 32, 32));
  const int changed = g_calls;
  Install(false);
  EXPECT_EQ(1, changed);  // one glBlendFuncSeparate
  dev_SetTexture(dev, 0, 0);
  tex_Release(t);
}

}  // namespace
}  // namespace d3dtest
