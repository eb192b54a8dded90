// The sets of attribute entries that a layer's dispatch installers choose from. Each call writes whole families.
#pragma once

namespace zrv::gl {

struct DispatchTable;

// The entries that every context starts with, and that the software pipeline works with: they convert, store the
// current value and, for the two colours, run the context's colour procedure.
void CoreInstallCurrentColorEntries(DispatchTable& table);
void CoreInstallCurrentNormalEntries(DispatchTable& table);
// Both of those, and secondary colour, texture coordinates, edge flag, weights, and vertex and normal streams.
void CoreInstallCurrentEntries(DispatchTable& table);
// The 21 forms of glVertex that convert and call the immediate table's glVertex2fv, glVertex3fv or glVertex4fv.
void CoreInstallConvertingVertexEntries(DispatchTable& table);

// The entries of the staging path, which also note in ctx.staging->descriptors which forms they were given.
enum class StagedColors {
  kShared,  // store color and vertexColor
  kLit,     // store color only
  kPlain,   // store color only, and note nothing
};
void CoreInstallStagedColorEntries(DispatchTable& table, StagedColors kind);
void CoreInstallStagedNormalEntries(DispatchTable& table);
// Secondary colour, texture coordinates, weights, and vertex and normal streams.
void CoreInstallStagedEntries(DispatchTable& table);
// All 24 forms of glVertex, which append to ctx.staging.
void CoreInstallBufferedVertexEntries(DispatchTable& table);
// The first generation's edge flag and texture coordinates, which may call ctx.staging->switchToSoftware. It comes
// after CoreInstallStagedEntries.
void CoreInstallFirstGenerationEntries(DispatchTable& table);

}  // namespace zrv::gl
