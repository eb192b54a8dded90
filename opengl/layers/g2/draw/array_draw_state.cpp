/*
 * Brings the texture lookup kinds and the alpha-test, fog and pixel registers in line with a
 * buffer of finished vertices before its draw packets. Room for the largest case is reserved
 * first, then the units are walked, and a changed lookup kind goes into the register shadow as
 * well as the stream. Scaling changes the buffer's vertices in place.
 */
#include "opengl/layers/g2/draw/array_draw_state.h"

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {
namespace {

using namespace g2;

// One lookup switch for each unit, then the alpha-test and fog pair, then pixel control.
constexpr uint32_t kMostWords = kTextureUnits * SingleRegisterWords(1) + PacketWords(2) + SingleRegisterWords(1);

bool HasCoordinateOutput(const RegisterShadow& shadow, uint32_t unit) {
  return (shadow.tcl.inputFormat[1] >> input_coordinates::Shift(unit) & input_coordinates::kField) != 0;
}

void ScaleCoordinates(SwVertexBuffer& buffer, uint32_t unit, float scale) {
  for (SwVertex& vertex : std::span(buffer.vertices, static_cast<size_t>(buffer.count))) {
    for (float& component : vertex.texCoord[unit]) component *= scale;
  }
}

}  // namespace

void G2EmitArrayDrawState(GlContext& ctx, SwVertexBuffer& buffer) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  PacketWriter out = ReservePackets(ctx, kMostWords);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (!HasCoordinateOutput(shadow, unit)) continue;
    const bool projective = buffer.unitQNotOne[unit];
    uint32_t& lod = shadow.units[unit].levelOfDetail;
    const uint32_t kind = texture_lod::LookupKind::Get(lod);
    // A lookup kind that is neither projective nor plane is left alone.
    if ((kind == texture_lod::kProjective && !projective) || (kind == texture_lod::kPlane && projective)) {
      texture_lod::LookupKind::Set(lod, projective ? texture_lod::kProjective : texture_lod::kPlane);
      out.Write(kUnitRegisters[unit].LevelOfDetail(), lod);
    }
    // Without the flag, a second call for the same filled buffer would multiply its coordinates
    // again.
    if (projective && !buffer.unitDirty[unit]) {
      if (state.TexCoordScale != 1.0f) ScaleCoordinates(buffer, unit, state.TexCoordScale);
      buffer.unitDirty[unit] = true;
    }
  }
  out.Write(alpha_test::kRegister, shadow.alphaTest, shadow.fogControl);
  out.Write(pixel_control::kRegister, shadow.pixelControl);
}

}  // namespace zrv::gl
