// The two stages that are not colour arithmetic: the depth-texture comparison, and the bump environment that
// perturbs another unit's coordinates in a node of its own.
#include <algorithm>

#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_env_words.h"

namespace zrv::gl {

namespace {

using namespace tex_env_words;
using namespace pixel_inst;

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

// Operand 0 holds the coordinates (s, t, r, q) and operand 1 the depth texel.
constexpr uint32_t kDepthTimesQMinusR =  // q × depth - r
    RgbMad(rgb::Operand(0, rgb::kWww), RgbOf(1), Negated(rgb::Operand(0, rgb::kZzz)));
constexpr uint32_t kAlphaDepthTimesQMinusR = AlphaMad(AlphaOf(0), AlphaOf(1), Negated(alpha::Operand(0, 2)));
// Operand 0 holds the coordinates (du, dv), 1 the matrix and 2 the target's coordinates.
// The target is read at (s / q, t / q), so its offsets are first scaled by q: (du, dv) × q.
constexpr uint32_t kBumpByQ = RgbMad(RgbOf(0), rgb::Operand(2, rgb::kWww), rgb::kZero);
constexpr uint32_t kBumpS =
    RgbWord(PixelRgbOp::kD2a, RgbOf(0), RgbOf(1), rgb::Operand(2, rgb::kXxx));  // · (m0, m1) + s
constexpr uint32_t kBumpT =                                                     // (du, dv) · (m2, m3) + t
    RgbWord(PixelRgbOp::kD2a, RgbOf(0), rgb::Operand(1, rgb::kWzy), rgb::Operand(2, rgb::kYyy));
constexpr uint32_t kMinimumBumpPixelSize = 12;
constexpr uint32_t kCoordinateToResult = kG3TexEnvFirstResult - kG3TexEnvFirstCoordinate;

}  // namespace

uint32_t G3AddShadowCompare(G3TexEnvContext& ctx, uint32_t aluSlot, uint32_t coordRegister, uint32_t resultRegister,
                            const G3TexEnvUnit& texture, uint32_t unit) {
  PixelShaderRecord& record = ctx.cache.pool[ctx.cache.current];
  const uint32_t first = tex_env_words::Sources(coordRegister, resultRegister, 0);
  record.rgbAddr[aluSlot] = RgbWrite(first, resultRegister);
  record.alphaAddr[aluSlot] = AlphaWrite(first, resultRegister);
  record.rgbInst[aluSlot] = kDepthTimesQMinusR;
  record.alphaInst[aluSlot] = kAlphaDepthTimesQMinusR;

  // The failing value: the unit's ambient component, or 0.0 while the ambient value is 0.
  const uint32_t component = unit % 4;
  const bool ambient = texture.ambient != 0.0f;
  const uint32_t rgbFail = ambient ? (component < 3 ? pixel_rgb_sel::Operand(2, pixel_rgb_sel::kXxx + component)
                                                    : pixel_rgb_sel::Operand(2, pixel_rgb_sel::kWww))
                                   : pixel_rgb_sel::kZero;
  const uint32_t alphaFail = ambient ? pixel_alpha_sel::Operand(2, component) : pixel_alpha_sel::kZero;
  const Modifier sign = texture.compareFunc == GL_LEQUAL ? Modifier::kNone : Modifier::kNegate;

  const uint32_t second = tex_env_words::Sources(resultRegister, 0, Constant(kG3TexEnvFirstAmbientConstant + unit / 4));
  record.rgbAddr[aluSlot + 1] = RgbWrite(second, resultRegister);
  record.alphaAddr[aluSlot + 1] = AlphaWrite(second, resultRegister);
  // The difference ≥ 0 passes with 1, else takes the failing value.
  record.rgbInst[aluSlot + 1] = RgbWord(PixelRgbOp::kCmp, rgb::kOne, rgbFail, {RgbOf(0), sign});
  record.alphaInst[aluSlot + 1] = AlphaWord(PixelAlphaOp::kCmp, alpha::kOne, alphaFail, {AlphaOf(0), sign});
  return aluSlot + 2;
}

void G3AddBumpEnvInstructions(G3TexEnvContext& ctx, const G3TexEnvBuild& build) {
  PixelShaderRecord& record = ctx.cache.pool[ctx.cache.current];
  const uint32_t mainAlu = record.aluCount[0];
  const uint32_t mainTex = record.texCount[0];
  uint32_t alu = mainAlu, tex = mainTex;
  const uint32_t units = std::min({ctx.coreUnitCount, ctx.unitCount, kG3TexEnvUnits});
  for (uint32_t u = 0; u < units; ++u) {
    const G3TexEnvUnit& unit = ctx.units[u];
    if (!unit.textured || !G3IsBumpUnit(unit)) continue;
    const uint32_t target = unit.env.bumpTarget - GL_TEXTURE0;
    // A target without a texture has no coordinates to perturb.
    if (target >= kG3TexEnvUnits || build.resultRegister[target] == 0) continue;
    if (tex >= kPixelTexSlots || alu + 3 > kPixelAluSlots) break;
    const uint32_t coord = build.resultRegister[u] - kCoordinateToResult;
    const uint32_t targetCoord = build.resultRegister[target] - kCoordinateToResult;
    const uint32_t matrix = Constant(kG3TexEnvFirstBumpConstant + u);

    record.texInst[tex++] = pixel_tex_inst::SrcAddr::Encode(coord) | pixel_tex_inst::DestAddr::Encode(coord) |
                            pixel_tex_inst::Unit::Encode(u) |
                            pixel_tex_inst::Opcode::Encode(pixel_tex_inst::Op::kProjective);
    const uint32_t sources = tex_env_words::Sources(coord, matrix, targetCoord);
    record.rgbAddr[alu] = RgbWrite(sources, coord, kWriteX | kWriteY);
    record.rgbInst[alu] = kBumpByQ;
    record.alphaAddr[alu] = sources;  // where q is read from; the alpha half writes nothing
    record.alphaInst[alu] = kAlphaNop;
    ++alu;
    record.rgbAddr[alu] = RgbWrite(sources, targetCoord, kWriteX);
    record.rgbInst[alu] = kBumpS;
    record.alphaAddr[alu] = 0;
    record.alphaInst[alu] = kAlphaDotProduct;
    ++alu;
    record.rgbAddr[alu] = RgbWrite(sources, targetCoord, kWriteY);
    record.rgbInst[alu] = kBumpT;
    record.alphaAddr[alu] = pixel_addr::Src1::Encode(matrix);
    record.alphaInst[alu] = kAlphaDotProduct;
    ++alu;
  }
  if (alu == mainAlu) return;
  record.texCount[1] = tex - mainTex;
  record.aluCount[1] = alu - mainAlu;
  record.nodeCount = 2;
  record.changed = 1;
  if (PixelSizeHighestTemporary::Get(record.pixelSize) < kMinimumBumpPixelSize) {
    PixelSizeHighestTemporary::Set(record.pixelSize, kMinimumBumpPixelSize);
  }
}

}  // namespace zrv::gl
