// The direct-write immediate path of the hardware transform: glBegin writes the primitive's opening packet into the
// stream, and every attribute and vertex command then writes its own register packet behind it.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/material_record.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void G2Begin(GLenum mode);
void G2End();

// glBegin, glEnd and the vertex, normal and first-unit coordinate commands of the path.
void G2InstallImmediateEntries(DispatchTable& table);

// Writes the preamble, if the path has one, and the opening packet of `mode`, and makes that the open primitive.
void G2OpenPrimitive(GlContext& ctx, GLenum mode);
// Turns the preamble of the open primitive into the units' projective switches, when a unit was given q.
void G2ClosePreamble(GlContext& ctx);
// The units' projective switches, written ahead of a primitive whose coordinates were staged: a bit of
// `projectiveUnits` for each unit that divides by q. Nothing is written while no unit divides, nor did before.
void G2WriteProjectiveUnits(GlContext& ctx, uint32_t projectiveUnits);
// Register 0x714 with the sprite bit cleared for points, or set again after them.
void G2WritePointSprites(GlContext& ctx, bool drawing);
// The colour, normal and first-unit coordinate of the context as packets: what the engine needs to take over the
// context's current values.
void G2EmitCurrentAttributes(GlContext& ctx);

// The words of those three packets.
inline constexpr uint32_t kAttributePacketWords = 5 + 4 + 5;
void G2WriteAttributePackets(uint32_t* at, const Color& color, const Vec3& normal, const Vec4& texCoord);
// The material registers of both faces, as the lighting state writes them.
inline constexpr uint32_t kMaterialPacketWords = 2 * (4 + 9 + 4) + 3;
void G2WriteMaterialPackets(uint32_t* at, const PerFace<MaterialRecord>& materials);
// Keeps, for the primitive that glBegin opens, whether it is lit and the materials it opens with.
void G2KeepOpeningMaterials(GlContext& ctx);

}  // namespace zrv::gl
