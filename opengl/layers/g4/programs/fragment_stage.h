// Fragment programs and fragment shaders as the main set's pixel program: compiled into IL streams once for each
// context, registered with the library, their constants loaded into the pixel bank whenever they become current.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/compiled_fragment_form.h"

namespace zrv::gl {

struct FragmentProgramRecord;
struct GlContext;

// What a context keeps of a fragment program or a fragment shader. One block from the driver's allocator.
struct G4CompiledFragmentProgram : CompiledFragmentForm {
  uint32_t block = 0;
  // The coordinate sets that the stream reads the fog distance and the window position from: another program bound
  // beside it may move them, and the stream is then built again.
  uint32_t fogSet = 0;
  uint32_t positionSet = 0;
};
struct G4CompiledFragmentShader : CompiledFragmentForm {
  uint32_t block = 0;
  uint32_t constantMask = 0;  // the constants that the shader itself defines
  Vec4 constants[8]{};
  bool needsRecompile = false;
  uint32_t texturedUnits = 0;  // the units that had a texture to sample when it was compiled
};

// The CompileFragmentProgram and CompileFragmentShader slots: compiled when new (or forced, or changed), constants
// loaded, and made the set's pixel program while that kind of fragment shading is on.
bool G4CompileFragmentProgram(GlContext& ctx, FragmentProgramRecord& program, bool force);
bool G4CompileFragmentShader(GlContext& ctx);

void G4UploadFragmentProgramParameters(GlContext& ctx, const FragmentProgramRecord& program);
void G4UploadFragmentShaderConstants(GlContext& ctx, const G4CompiledFragmentShader& compiled);

}  // namespace zrv::gl
