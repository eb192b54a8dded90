// The slots through which validation reaches the hardware layer: the paths it picks, the entries it installs and the
// state it emits.
#pragma once

#include <GL/gl.h>

#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct GlContext;

struct LayerValidationSlots {
  // Validation and state emission.
  bool (*SelectTransformPath)(GlContext&) = nullptr;
  ContextProc InstallImmediateDispatch = nullptr;
  void (*InstallColorDispatch)(GlContext&, bool installNow) = nullptr;
  ContextProc ChooseRasterPath = nullptr;
  ContextProc SelectPrimitivePaths = nullptr;
  ContextProc SelectRenderProcs = nullptr;
  bool (*ValidateBoundTextures)(GlContext&) = nullptr;
  bool (*ValidatePixelShader)(GlContext&) = nullptr;
  ContextProc BindVertexShader = nullptr;
  ContextProc SetupArrayFormats = nullptr;
  ContextProc ResetHardwareState = nullptr;  // Gives a vertex engine back its fixed-function inputs and outputs.
  ContextProc ComputeTclVertexFormat = nullptr;
  ContextProc UpdateBlendControl = nullptr;
  ContextProc EmitDirtyState = nullptr;
  ContextProc EmitFullState = nullptr;
  ContextProc EmitPerDrawState = nullptr;
  ContextProc UpdateDrawSurface = nullptr;
  void (*EmitTextureUnitControl)(GlContext&, int unit) = nullptr;
  bool (*SetDrawBufferFrontAndBack)(GlContext&, GLenum mode) = nullptr;
};

}  // namespace zrv::gl
