// Fragment program objects, and the work behind the program commands for GL_FRAGMENT_PROGRAM_ARB. Callers hold the
// driver lock when the context shares objects.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "common/flags.h"
#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/shading/fragment/code.h"
#include "opengl/state/compiled_fragment_form.h"
#include "opengl/state/dirty_parts.h"

namespace zrv::gl {

struct GlContext;

// Written by the layer's CompileFragmentProgram.
struct FragmentProgramNativeCounts {
  int32_t instructions = 0;
  int32_t aluInstructions = 0;
  int32_t textureInstructions = 0;
  int32_t indirections = 0;
  int32_t attributes = 0;
  int32_t parameters = 0;
  int32_t temporaries = 0;
  bool underNativeLimits = true;
};

struct FragmentProgramRecord {
  FragmentProgramUsage usage;  // a copy of the parsed program's
  FragmentProgramNativeCounts native;
  std::array<Vec4, kFpParameterSlots> localParameters{};
  uint32_t parametersVersion = 0;  // counts the changes of localParameters, which contexts that share it see
  CompiledFragmentForms compiled;
  Owned<ParsedFragmentProgram> parsed;
};

// Gives a new record its arrays. False, with GL_OUT_OF_MEMORY recorded and no parsed program, when memory is short.
bool ProgInitFragmentProgram(GlContext& ctx, FragmentProgramRecord& record);

// Releases what the record owns; the caller then releases the record with IcdDelete.
void ProgFreeFragmentProgram(GlContext& ctx, FragmentProgramRecord& record);

// Makes room for the compiled forms of `contextSlots` contexts. On failure nothing changes.
[[nodiscard]] bool ProgGrowFragmentCompiledSlots(FragmentProgramRecord& record, uint32_t contextSlots);

// Once the table has its default and fallback entries: binds the first and fills the second. False for want of memory.
bool ProgInitDefaultFragmentProgram(GlContext& ctx);
void ProgCallFpRelease(GlContext& ctx);

// Loads the bound program and updates its table entry. A text that is refused leaves both as they were.
void ProgLoadFragmentProgram(GlContext& ctx, GLenum format, std::string_view text);
void ProgBindFragmentProgram(GlContext& ctx, uint32_t entryIndex);

FragmentProgramRecord& ProgBoundFragmentProgram(const GlContext& ctx);
// The program that runs: the bound one, or in place of one whose text is not valid the fallback.
FragmentProgramRecord& ProgFragmentProgramThatRuns(const GlContext& ctx);

// An index beyond the limit is GL_INVALID_VALUE; the getters then answer false and write nothing.
void ProgSetFragmentEnvParameter(GlContext& ctx, GLuint index, const Vec4& value);
void ProgSetFragmentLocalParameter(GlContext& ctx, GLuint index, const Vec4& value);
bool ProgGetFragmentEnvParameter(GlContext& ctx, GLuint index, Vec4& value);
bool ProgGetFragmentLocalParameter(GlContext& ctx, GLuint index, Vec4& value);

// Brings everything that depends on the bound program and its enable up to date, and marks what that changes.
void ProgUpdateFragmentProgramState(GlContext& ctx, Flags<FragmentProgramPart> parts = FragmentProgramPart::kAll);

}  // namespace zrv::gl
