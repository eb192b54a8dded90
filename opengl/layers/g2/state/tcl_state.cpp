#include "opengl/layers/g2/state/tcl_state.h"

#include <algorithm>
#include <cmath>
#include <concepts>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/clip_planes.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

namespace {

using g2::color_select::Face;
using g2::color_select::MaterialColor;

// The map of the staged colours that the list replays read: a nibble for each face and material colour, in the order
// of the colour-source select word's pairs, 2 where the vertex colour takes the material's place. The back face's
// nibbles are 0xF while it keeps its material.
namespace staged_colors {
inline constexpr uint32_t kAllFromMaterial = 0xFFFF1111;
inline constexpr uint32_t kNibble = 0xF;
inline constexpr uint32_t kFromVertex = 2;
constexpr uint32_t FromVertex(uint32_t map, Face face, MaterialColor color) {
  const uint32_t shift = 4 * (4 * static_cast<uint32_t>(face) + static_cast<uint32_t>(color));
  return (map & ~(kNibble << shift)) | kFromVertex << shift;
}
}  // namespace staged_colors

constexpr uint32_t Colors(std::same_as<MaterialColor> auto... colors) {
  return ((1u << static_cast<uint32_t>(colors)) | ... | 0u);
}
constexpr uint32_t Faces(std::same_as<Face> auto... faces) { return ((1u << static_cast<uint32_t>(faces)) | ... | 0u); }

// The colour-material parameters in the order of the table's rows, each with the material colours that it names (a
// gap stands for a value that names none); and the faces.
constexpr std::array<uint32_t, 7> kParameterColors{
    Colors(MaterialColor::kAmbient),
    Colors(MaterialColor::kDiffuse),
    Colors(MaterialColor::kSpecular),
    Colors(),
    Colors(MaterialColor::kEmission),
    Colors(),
    Colors(MaterialColor::kAmbient, MaterialColor::kDiffuse),
};
constexpr std::array<uint32_t, 3> kParameterFaces{Faces(Face::kFront), Faces(Face::kBack),
                                                  Faces(Face::kFront, Face::kBack)};

constexpr std::array kAllColors{MaterialColor::kEmission, MaterialColor::kAmbient, MaterialColor::kDiffuse,
                                MaterialColor::kSpecular};
constexpr std::array kAllFaces{Face::kFront, Face::kBack};

// Row 0 leaves every material colour to the material; row 1 + 3p + f follows parameter p on faces f.
constexpr std::array<ColorSource, 22> BuildColorSources() {
  std::array<ColorSource, 22> rows{};
  rows[0] = {0, staged_colors::kAllFromMaterial};
  for (uint32_t p = 0; p < kParameterColors.size(); ++p) {
    for (uint32_t f = 0; f < kParameterFaces.size(); ++f) {
      ColorSource row{0, staged_colors::kAllFromMaterial};
      for (const Face face : kAllFaces) {
        if ((kParameterFaces[f] & Faces(face)) == 0) continue;
        for (const MaterialColor color : kAllColors) {
          if ((kParameterColors[p] & Colors(color)) == 0) continue;
          row.select |= g2::color_select::FromVertex(face, color);
          row.map = staged_colors::FromVertex(row.map, face, color);
        }
      }
      rows[1 + 3 * p + f] = row;
    }
  }
  return rows;
}

constexpr uint32_t ParameterRow(GLenum mode) {
  switch (mode) {
    case GL_AMBIENT: return 0;
    case GL_DIFFUSE: return 1;
    case GL_SPECULAR: return 2;
    case GL_EMISSION: return 4;
    default: return 6;  // GL_AMBIENT_AND_DIFFUSE
  }
}
constexpr uint32_t FaceRow(GLenum face) { return face == GL_FRONT ? 0 : face == GL_BACK ? 1 : 2; }

}  // namespace

const std::array<ColorSource, 22> ColorMaterialSourceTable = BuildColorSources();

namespace {

using namespace g2;

constexpr Register kFogFactorRegister = kFogFactor;

// As a 32-bit float, so that the factors are those of the software path.
constexpr double kE = 2.7182817459106445;

float Clamped(double factor) { return static_cast<float>(std::clamp(factor, 0.0, 1.0)); }

float LinearFactor(const GlContext& ctx, float c) {
  return Clamped(double{ctx.fog->linearScale} * (double{ctx.fog->end} - std::fabs(c)));
}
float ExpFactor(const GlContext& ctx, float c) {
  return Clamped(std::pow(kE, -double{ctx.fog->density} * std::fabs(c)));
}
float Exp2Factor(const GlContext& ctx, float c) {
  const double d = double{ctx.fog->density} * std::fabs(c);
  return Clamped(std::pow(kE, -(d * d)));
}

template <float (*kFactor)(const GlContext&, float)>
void EmitFactor(GlContext& ctx, float fogCoord) {
  StreamWriter(ctx).Write(kFogFactorRegister, kFactor(ctx, fogCoord));
  G2AfterDirectPacket(ctx);
}

template <float (*kFactor)(const GlContext&, float)>
void StageFactor(GlContext& ctx, float fogCoord) {
  Hw(ctx).staging->fog[ctx.staging->vertexCount] = kFactor(ctx, fogCoord);
}

struct DirectFogCoord {
  template <size_t, typename T>
  static void Take(const T* coordinate) {
    GlContext& ctx = CurrentContext();
    const auto value = static_cast<float>(*coordinate);
    ctx.current->fogCoord = value;
    if (ctx.fogEnables->Has(FogEnable::kFixedFog) && ctx.fog->coordinateSource == GL_FOG_COORDINATE)
      ctx.layerVertices->ComputeVertexFog(ctx, value);
  }
};

}  // namespace

bool G2SecondaryColorReachesFragments(const GlContext& ctx) {
  return ctx.colorEnables->Has(ColorEnable::kColorSum) ||
         ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor) ||
         ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentShaderInForce);
}

uint32_t G2ColorMaterialIndex(const GlContext& ctx) {
  if (!ctx.colorEnables->Has(ColorEnable::kColorMaterial)) return 0;
  const GLenum mode = ctx.faceMaterials->ColorMaterialMode;
  const GLenum face = ctx.faceMaterials->ColorMaterialFace;
  return ParameterRow(mode) * 3 + FaceRow(face) + 1;
}

void G2UpdateCullStateTcl(GlContext& ctx) {
  using namespace tcl_control_b;
  G2State& state = G2(ctx);
  uint32_t& word = state.shadow.tcl.controlB;
  FrontIsCounterClockwise::Set(word, ctx.polygon->frontFace == GL_CCW);
  const bool clipped = ctx.transformEnables->ClipPlaneEnables != 0 || state.tclClip;
  uint32_t culling = 0;
  if (ctx.rasterEnables->Has(RasterEnable::kCullFace) && !state.tclCullingSuppressed && clipped) {
    culling = ctx.polygon->cullFace == GL_FRONT ? kCullFront : ctx.polygon->cullFace == GL_BACK ? kCullBack : kCullBoth;
  }
  Culling::Set(word, culling);
  state.dirty[0] |= dirty0::kTclControlB;
  G2UpdateCullState(ctx);
}

void G2UpdateFogStateTcl(GlContext& ctx) {
  using namespace tcl_control_b;
  G2State& state = G2(ctx);
  uint32_t& word = state.shadow.tcl.controlB;
  const FogState& fog = *ctx.fog;
  // A vertex program's fog coordinate goes through the engine's fog function as the eye's distance does; without
  // a program, the engine computes fog only from that distance.
  const bool shading = ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  if (!ctx.fogEnables->Has(FogEnable::kFog) || (!shading && fog.coordinateSource != GL_FRAGMENT_DEPTH_EXT)) {
    FogMode::Set(word, kNoFog);
  } else {
    const float d = fog.density;
    switch (fog.mode) {
      case GL_EXP: FogMode::Set(word, kExp), state.fogConstants = {0.0f, -d}; break;
      case GL_EXP2: FogMode::Set(word, kExp2), state.fogConstants = {0.0f, -(d * d)}; break;
      default: {
        const float s = 1.0f / (fog.end - fog.start);
        FogMode::Set(word, kLinear), state.fogConstants = {fog.end * s, -s};
      }
    }
    G2EmitFogConstants(ctx);
  }
  WriteRegisters(ctx, tcl_control_b::kRegister, word);
  // A vertex given no fog coordinate of its own takes the engine's current factor, which was made under the fog as it
  // stood when the coordinate was given: it is made again under the fog as it is now. A program reads the coordinate
  // itself from that register.
  if (!shading && ctx.fogEnables->Has(FogEnable::kFixedFog) && fog.coordinateSource == GL_FOG_COORDINATE)
    WriteRegisters(ctx, kFogFactorRegister, G2FogFactor(ctx, ctx.current->fogCoord));
  G2UpdateFogState(ctx);
}

float G2FogFactor(const GlContext& ctx, float fogCoord) {
  switch (ctx.fog->mode) {
    case GL_EXP: return ExpFactor(ctx, fogCoord);
    case GL_EXP2: return Exp2Factor(ctx, fogCoord);
    default: return LinearFactor(ctx, fogCoord);
  }
}

void G2EmitFogConstants(GlContext& ctx) {
  const auto [a, b] = G2(ctx).fogConstants;
  WriteVectorConstant(ctx, tcl_slot::kFog, std::array{0.0f, a, b, 0.0f});
}

void G2UpdateColorSourceSelect(GlContext& ctx) {
  using namespace color_select;
  uint32_t select = kAllFromVertex;
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    select = ColorMaterialSourceTable[G2ColorMaterialIndex(ctx)].select;
  } else if (G2SecondaryColorReachesFragments(ctx)) {
    select &= ~kAmbientFromMaterial;
  }
  uint32_t& word = G2(ctx).shadow.tcl.colorSourceSelect;
  Select::Set(word, select);
  WriteRegisters(ctx, color_select::kRegister, word);
}

void G2EmitVertexFogLinear(GlContext& ctx, float fogCoord) { EmitFactor<LinearFactor>(ctx, fogCoord); }
void G2EmitVertexFog(GlContext& ctx, float fogCoord) { EmitFactor<ExpFactor>(ctx, fogCoord); }
void G2EmitVertexFogExp2(GlContext& ctx, float fogCoord) { EmitFactor<Exp2Factor>(ctx, fogCoord); }
void G2ComputeVertexFogLinear(GlContext& ctx, float fogCoord) { StageFactor<LinearFactor>(ctx, fogCoord); }
void G2ComputeVertexFog(GlContext& ctx, float fogCoord) { StageFactor<ExpFactor>(ctx, fogCoord); }
void G2ComputeVertexFogExp2(GlContext& ctx, float fogCoord) { StageFactor<Exp2Factor>(ctx, fogCoord); }

void G2InstallDirectFogCoordEntries(DispatchTable& table) {
  InstallForms<DirectFogCoord>(table.glFogCoordfEXT, table.glFogCoordfvEXT);
  InstallForms<DirectFogCoord>(table.glFogCoorddEXT, table.glFogCoorddvEXT);
}

}  // namespace zrv::gl
