// The cache of generated texture-environment shaders: 127 hash chains over the context's pool of records, the
// default shader in record 0, and the constants that a cached shader takes from state outside its key.
#include <algorithm>
#include <bit>
#include <memory>

#include "opengl/layers/g3/texture/tex_env_shader.h"

namespace zrv::gl {

namespace {

// Takes the first key word of units 0 to 3. Keys that differ elsewhere share a chain and are told
// apart by Matches. A sum of 300 lands in bucket 46.
uint32_t Hash(const std::array<uint32_t, kPixelTexEnvKeyWords>& key) {
  return (key[1] + key[3] + key[5] + key[7]) % kG3TexEnvBuckets;
}

// Key words of units from coreUnitCount up are not compared, so they cannot make two shaders
// differ here.
bool Matches(const G3TexEnvContext& ctx, const PixelShaderRecord& record) {
  if (record.key[0] != ctx.key[0]) return false;
  const uint32_t units = std::min(ctx.coreUnitCount, kG3TexEnvUnits);
  for (uint32_t u = 0; u < units; ++u) {
    if (record.key[1 + 2 * u] != ctx.key[1 + 2 * u] || record.key[2 + 2 * u] != ctx.key[2 + 2 * u]) return false;
  }
  return true;
}

void SetConstant(PixelShaderRecord& record, uint32_t k, const std::array<float, 4>& value) {
  record.constRed[k] = G3FloatToFp24(std::bit_cast<uint32_t>(value[0]));
  record.constGreen[k] = G3FloatToFp24(std::bit_cast<uint32_t>(value[1]));
  record.constBlue[k] = G3FloatToFp24(std::bit_cast<uint32_t>(value[2]));
  record.constAlpha[k] = G3FloatToFp24(std::bit_cast<uint32_t>(value[3]));
}

std::array<uint32_t, kPixelConstants>& Component(PixelShaderRecord& record, uint32_t c) {
  switch (c) {
    case 0: return record.constRed;
    case 1: return record.constGreen;
    case 2: return record.constBlue;
    default: return record.constAlpha;
  }
}

}  // namespace

bool G3IsBumpUnit(const G3TexEnvUnit& unit) {
  return unit.env.mode == GL_COMBINE && unit.env.combineRgb == GL_BUMP_ENVMAP_ZRV;
}

// A depth texture is treated as the format that its depth mode names, so the combiner's format
// rules need no depth case.
GLenum G3TexEnvFormat(const G3TexEnvUnit& unit) {
  switch (unit.baseFormat) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32: return unit.depthTextureMode;
    default: return unit.baseFormat;
  }
}

// Writes four instructions that each compute source × 1 + 0, one for each output target, so the
// same colour goes to all four. Fields not assigned here keep their values, so the record should
// come fresh from Add.
void G3InitDefaultPixelShader(PixelShaderRecord& record, bool clamp) {
  using namespace pixel_inst;
  const uint32_t rgbMove = ArgASel::Encode(pixel_rgb_sel::kXyz) | ArgBSel::Encode(pixel_rgb_sel::kOne) |
                           ArgCSel::Encode(pixel_rgb_sel::kZero);
  const uint32_t alphaMove = ArgASel::Encode(pixel_alpha_sel::kW) | ArgBSel::Encode(pixel_alpha_sel::kOne) |
                             ArgCSel::Encode(pixel_alpha_sel::kZero);
  for (uint32_t c = 0; c < 4; ++c) {
    record.rgbAddr[c] = pixel_rgb_addr::OutputMask::Encode(7) | pixel_rgb_addr::OutputTarget::Encode(c);
    record.alphaAddr[c] = pixel_alpha_addr::Output::Encode(true) | pixel_alpha_addr::OutputTarget::Encode(c);
    record.rgbInst[c] = rgbMove | Clamp::Encode(clamp);
    record.alphaInst[c] = alphaMove | Clamp::Encode(clamp);
  }
  record.aluCount[0] = 4;
  record.texCount[0] = 0;
  PixelSizeHighestTemporary::Set(record.pixelSize, 1);
  record.nodeCount = 1;
  record.changed = 1;
  record.outputFlags = 1;
  record.constantMask = 0;
  record.emulationKind = 0;
}

// The block is allocated once and kept; later calls just reset the count. Pointers to old records
// then refer to slots that Add will overwrite.
bool G3TexEnvPool::Clear() {
  if (!records_) {
    records_ = static_cast<PixelShaderRecord*>(IcdAlloc(sizeof(PixelShaderRecord) * kG3TexEnvPoolLimit));
    if (!records_) return false;
    std::uninitialized_value_construct_n(records_, kG3TexEnvPoolLimit);
  }
  count_ = 0;
  return true;
}

// The caller must have had a successful Clear and keep the count below kG3TexEnvPoolLimit. The
// block does not move, so the reference outlasts later additions, until a reset reuses the slot.
PixelShaderRecord& G3TexEnvPool::Add() {
  PixelShaderRecord& record = records_[count_++];
  record = PixelShaderRecord{};
  return record;
}

bool G3ResetTexEnvCache(G3TexEnvContext& ctx) {
  G3TexEnvCache& cache = ctx.cache;
  cache.currentPixelShader = nullptr;
  if (!cache.pool.Clear()) return false;
  ++cache.resets;
  cache.pool.Add();
  cache.buckets.fill(kG3TexEnvChainEnd);
  cache.buckets[0] = 0;
  cache.pixelShaderCount = 1;
  cache.current = 0;
  cache.currentPixelShader = nullptr;
  G3InitDefaultPixelShader(cache.pool[0], !ctx.floatColorBuffer);
  return true;
}

// True means that there is nothing to build: a forced shader, a hit, or no pool, in which case
// currentPixelShader is null. False means that a new record with just its key and link set is
// current, and the caller must generate its shader.
bool G3FindTexEnvPixelShader(G3TexEnvContext& ctx) {
  G3TexEnvCache& cache = ctx.cache;
  if (tex_env_key::Forced::Get(ctx.key[0])) {
    cache.currentPixelShader = cache.forced;
    return true;
  }
  // GL primitive modes start at 0, so -1 equals none of them.
  cache.lastPrimitiveMode = -1;
  if (cache.pool.empty() && !G3ResetTexEnvCache(ctx)) return true;

  const uint32_t bucket = Hash(ctx.key);
  uint32_t last = kG3TexEnvChainEnd;
  // The walk leaves the chain's tail in last, where a new record is linked after a miss.
  for (uint32_t i = cache.buckets[bucket]; i != kG3TexEnvChainEnd && i < cache.pool.size(); i = cache.pool[i].next) {
    if (Matches(ctx, cache.pool[i])) {
      cache.current = i;
      cache.currentPixelShader = &cache.pool[i];
      return true;
    }
    last = i;
  }

  // A full pool is emptied as a whole instead of evicting one record, so every cached shader but
  // the default has to be generated again.
  if (cache.pixelShaderCount >= kG3TexEnvPoolLimit) {
    if (!G3ResetTexEnvCache(ctx)) return true;  // the block is kept, so this cannot fail
    // The chain walked above is gone with the pool; bucket 0 now holds record 0 alone.
    last = cache.buckets[bucket];
    while (last != kG3TexEnvChainEnd && cache.pool[last].next != kG3TexEnvChainEnd) last = cache.pool[last].next;
  }

  const uint32_t index = cache.pool.size();
  PixelShaderRecord& record = cache.pool.Add();
  cache.pixelShaderCount = index + 1;
  record.next = kG3TexEnvChainEnd;
  record.key = ctx.key;
  if (last == kG3TexEnvChainEnd) {
    cache.buckets[bucket] = static_cast<uint16_t>(index);
  } else {
    cache.pool[last].next = static_cast<uint16_t>(index);
  }
  cache.current = index;
  cache.currentPixelShader = &record;
  return false;
}

void G3RefreshTexEnvConstants(G3TexEnvContext& ctx, PixelShaderRecord& record) {
  // One bump constant for each unit, which only the units that bump set again.
  constexpr uint32_t kBumpConstants = (1u << kG3TexEnvUnits) - 1;
  // The bits are cleared first because the record may have been used before; a unit that bumps
  // sets its own again below.
  record.constantMask &= ~(kBumpConstants << kG3TexEnvFirstBumpConstant);
  const uint32_t units = std::min({ctx.coreUnitCount, ctx.unitCount, kG3TexEnvUnits});
  for (uint32_t u = 0; u < units; ++u) {
    const G3TexEnvUnit& unit = ctx.units[u];
    if (!unit.textured) continue;
    if (G3IsBumpUnit(unit)) {
      const auto& m = unit.bumpMatrix;
      // Blue takes m[3] and alpha takes m[2], so the last two elements are swapped.
      SetConstant(record, kG3TexEnvFirstBumpConstant + u, {m[0], m[1], m[3], m[2]});
      record.constantMask |= 1u << (kG3TexEnvFirstBumpConstant + u);
    }
    if (unit.baseFormat == GL_DEPTH_COMPONENT && unit.ambient != 0.0f) {
      // One constant holds the ambient values of four units, one in each component: unit 5 uses
      // the second ambient constant's green.
      const uint32_t k = kG3TexEnvFirstAmbientConstant + u / 4;
      Component(record, u % 4)[k] = G3FloatToFp24(std::bit_cast<uint32_t>(unit.ambient));
      record.constantMask |= 1u << k;
    }
  }
}

}  // namespace zrv::gl
