// The staging path of immediate mode, taken while the tessellator is on: vertices collect in the staging arrays with
// their attributes, and each batch of them is drawn by one render procedure, which writes its register packets.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/staging_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

namespace g3 {
// What a row sends besides positions: its coordinate class (none, unit 0, units 0 and 1, all eight units) and its
// group of other attributes.
enum class StagedGroup : uint32_t {
  kUnlit,
  kUnlitSecondary,  // also the normal, for texture generation
  kLit,
  kLitColorMaterial,
  kUnlitStreams,  // fog coordinate or vertex blend
  kUnlitSecondaryStreams,
  kLitStreams,
  kLitColorMaterialStreams,
};
inline constexpr uint32_t kTextureClasses = 4;
inline constexpr uint32_t kStagedGroups = 8;
constexpr uint32_t StagedRow(uint32_t textureClass, StagedGroup group) {
  return 1 + textureClass + kTextureClasses * static_cast<uint32_t>(group);
}
}  // namespace g3

// Rows 1 to 32 by StagedRow; row 0 measures a captured batch, which the capture row then draws.
extern const std::array<ModeProcs, 1 + g3::kTextureClasses * g3::kStagedGroups> kG3RenderProcTable;

// Lays out the staging arrays and their sources; once, when the context is made.
void G3InitVertexStaging(GlContext& ctx);

void G3VertexBufferBegin(GLenum mode);
void G3VertexBufferEnd();
// glBegin of the staging path without patches, whose vertices the shared staging entries collect with the current
// values that the plain attribute entries keep; G3VertexBufferEnd draws them.
void G3SharedStagingBegin(GLenum mode);

// Hands the primitive open on the staging path to the processor's pipeline: it is opened there again and given the
// staged vertices, each with the values it was staged with (a loop drawn in batches first its first vertex, only to
// close it). What earlier batches drew stays drawn. False when no staged primitive is open or the processor already
// transforms.
bool G3MoveStagedPrimitiveToSoftware(GlContext& ctx);

// glBegin, glEnd, the vertex commands of the path, and attribute commands that keep the current values.
void G3InstallStagingEntries(DispatchTable& table);

}  // namespace zrv::gl
