// Vertex shaders and vertex programs in force on the card: the compiled stream bound as the main set's vertex program,
// the staged constants loaded into the vertex bank, and the immediate entries that go with shader mode.
#pragma once

#include <cstdint>

#include "common/flags.h"

namespace zrv::gl {

enum class DirtyBitA : uint32_t;

struct GlContext;
struct VertexShaderRecord;

// What validation needs to know of the current shader.
struct G4ShaderFacts {
  bool writesPointSize = false;
  Flags<DirtyBitA> stateGroups;  // the groups of GL state that its constants are taken from
  uint32_t writtenUnits = 0;     // a bit for each coordinate set that it writes
};
G4ShaderFacts G4ReadShaderFacts(GlContext& ctx);
// Whether the card can run the current vertex program or shader. A shader that another context recorded is compiled
// for this one first.
bool G4VertexShaderRunsOnCard(GlContext& ctx);
// The library linked no programs with the current shader: the processor runs it until it is compiled again.
void G4RefuseVertexShader(GlContext& ctx);
// Binds the current shader into the main set unless it is bound there already.
void G4KeepVertexShaderBound(GlContext& ctx);

// The BindVertexShader slot for the current shader.
void G4BindVertexShader(GlContext& ctx);
void G4BindVertexShaderRecord(GlContext& ctx, VertexShaderRecord& record);
// The UpdateVertexShaderState hook.
void G4UpdateVertexShaderState(GlContext& ctx);
// Refreshes the constants bound to GL state when that state changed, then loads every staged constant.
void G4UploadVertexShaderConstants(GlContext& ctx, VertexShaderRecord& record);
// The constants again, for a compiled shader that the card runs and that has any.
void G4RefreshVertexShaderConstants(GlContext& ctx, VertexShaderRecord& record);
// The attribute entries of shader mode, then the table handed to the system library.
void G4InstallVertexShaderDispatch(GlContext& ctx);
// The fourth generation's procedures of the shader front end, and the BindVertexShader slot.
void G4InstallVertexShaderProcs(GlContext& ctx);

}  // namespace zrv::gl
