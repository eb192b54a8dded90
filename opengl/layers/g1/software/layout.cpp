/*
 * Builds at compile time one table of vertex layouts for ordinary textures and one for a 3D
 * texture on unit 0, each entry pairing a vertex format and word count with the function that
 * writes such a vertex. G1SelectWindowLayout turns the current state into a table and an index,
 * which stay in the context until it runs again. Format, word count and writer must agree on what
 * is sent and in which order.
 */
#include "opengl/layers/g1/software/layout.h"

#include "opengl/layers/common/packets.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

using namespace window_layout;

// With kVolume, the depth unit carries the r of unit 0 as its s.
template <uint32_t kLayout, bool kVolume>
void G1EmitWindowVertex(GlContext& ctx, const SwVertex& vertex, const SwVertex& colored) {
  uint32_t* position = ctx.cursor->CommandWritePointer;
  PacketWriter out(position);
  out.Put(vertex.clip, colored.Primary(colored.colorSet));
  if constexpr ((kLayout & kSecondary) != 0) {
    const Color& secondary = colored.Secondary(colored.colorSet);
    out.Put(secondary[kRed], secondary[kGreen], secondary[kBlue]);
  }
  if constexpr ((kLayout & kFog) != 0) out.Put(vertex.fogFactor);

  // A unit gets three words, so the state chooses which coordinate follows s and t.
  const auto putUnit = [&](uint32_t unit) {
    const Vec4& coordinates = vertex.texCoord[unit];
    out.Put(coordinates[kX], coordinates[kY], coordinates[G1(ctx).thirdCoordinate[unit]]);
  };
  if constexpr ((kLayout & Unit(0)) != 0) putUnit(0);
  if constexpr ((kLayout & Unit(1)) != 0) putUnit(1);
  // The depth unit's own coordinates are not sent; it takes unit 0's r and w, with zero for t.
  if constexpr (kVolume) {
    out.Put(vertex.texCoord[0][kZ], 0.0f, vertex.texCoord[0][kW]);
  } else if constexpr ((kLayout & Unit(2)) != 0) {
    putUnit(2);
  }
  ctx.cursor->CommandWritePointer = position;
}

constexpr uint32_t kVolumeUnits = Unit(0) | Unit(g1::kVolumeDepthUnit);

template <uint32_t kLayout, bool kVolume>
constexpr G1WindowLayout Describe() {
  using namespace g1::vertex_format;
  G1WindowLayout layout{g1::vertex_format::kZ | g1::vertex_format::kW | kFloatColor | kFloatAlpha,
                        kWordsOf<Vec4, Color>};
  // Assigning the pair resets `emit` to null, so the writer is set last. Secondary colour, fog and
  // unit 0 (layout 7) make 8 + 3 + 1 + 3 = 15 words.
  const auto add = [&](uint32_t bit, uint32_t format, uint32_t words) {
    if (kLayout & bit) layout = {layout.format | format, layout.words + words};
  };
  add(kSecondary, kFloatSecondary, kWordsOf<Vec3>);
  add(window_layout::kFog, g1::vertex_format::kFog, kWordsOf<float>);
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) add(Unit(unit), kSt[unit] | kQ[unit], kWordsOf<Vec3>);

  // Volume layouts without both units keep a null writer; G1SelectWindowLayout sets both bits
  // whenever it picks that table.
  if constexpr (!kVolume || HasAllBits(kLayout, kVolumeUnits)) layout.emit = G1EmitWindowVertex<kLayout, kVolume>;
  return layout;
}

// An entry's index is its layout's bits.
template <bool kVolume>
constexpr auto kLayouts = []<uint32_t... kLayout>(std::integer_sequence<uint32_t, kLayout...>) {
  return std::array{Describe<kLayout, kVolume>()...};
}
(std::make_integer_sequence<uint32_t, kCount>());

}  // namespace

void G1SelectWindowLayout(GlContext& ctx) {
  const auto& textures = ctx.unitTextures->unitTexture;
  const bool volume = textures[0] && textures[0]->targetIndex == kTexture3D;

  // A 3D texture with fog gives 0x14 | 0x2 = 0x16, entry 22.
  uint32_t layout = volume ? kVolumeUnits : 0;
  SetBits(layout, kSecondary, ctx.pipeline->Has(RASTER_SECONDARY_COLOR));
  SetBits(layout, kFog, ctx.fogEnables->Has(FogEnable::kFixedFog));
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) {
    if (textures[unit]) layout |= Unit(unit);
  }
  G1(ctx).software = {layout, volume ? kLayouts<true>.data() : kLayouts<false>.data()};
}

}  // namespace zrv::gl
