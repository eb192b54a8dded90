// Vertex shaders and vertex programs in force on the card: the compiled stream bound as the main set's vertex program,
// the staged constants loaded into the vertex bank, and the immediate entries that go with shader mode.
#pragma once

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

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
