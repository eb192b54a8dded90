// The slots through which program objects, fragment shaders and fragment programs reach the hardware layer.
#pragma once

#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct CompiledFragmentForm;
struct FragmentProgramRecord;
struct GlContext;

struct LayerProgramSlots {
  // Program objects and fragment shaders.
  ContextProc VpRelease = nullptr;
  ContextProc FsInit = nullptr;
  ContextProc FsRelease = nullptr;
  // Before a compiled form that this context's layer made is freed: whatever the layer holds of it lets go.
  void (*ForgetCompiledForm)(GlContext&, const CompiledFragmentForm* form) = nullptr;
  bool (*CompileFragmentShader)(GlContext&) = nullptr;  // Works on FragmentShaderState::InForce.

  // Fragment programs.
  ContextProc SetFragmentProgramLimits = nullptr;
  // Translates `program` (the one that runs, or a candidate that is being loaded) into its compiled form for this
  // context, even if it has one when `force` is set. False when it does not fit.
  bool (*CompileFragmentProgram)(GlContext&, FragmentProgramRecord& program, bool force) = nullptr;
  ContextProc FpRelease = nullptr;
};

}  // namespace zrv::gl
