// The register groups of the third generation's render state: which shadow words each dirty bit sends, and the
// emitters that send them.
#pragma once

#include <cstdint>
#include <span>

#include "common/bit_field.h"

namespace zrv::gl {

struct GlContext;
class PacketWriter;

namespace g3 {

// What the words of a run are, beyond the shadow's own.
enum class RunWord : uint8_t {
  kShadow,         // The shadow's words, one packet for the run.
  kFixed,          // `value`, with no shadow.
  kColorAddress,   // The colour addresses, after their patch entry.
  kDepthAddress,   // The depth address, after its patch entry.
  kColorControl,   // The colour control, by G3EmitColorControl's rule.
  kScissor,        // Both scissor corners, the first marked for the window's position.
  kViewport,       // The viewport block.
  kTexEnvColors,   // The environment colours of the active fixed-function units.
  kInterpolators,  // The raster inputs and the interpolator routes, unless a pixel shader sets them up.
};

struct RegisterRun {
  Register first;
  uint8_t count = 1;
  RunWord word = RunWord::kShadow;
  uint32_t value = 0;
};

// Writes the runs from the shadow; the caller has made room.
void WriteRegisterRuns(GlContext& ctx, PacketWriter& out, std::span<const RegisterRun> runs);
// Writes one run at `at` and returns the word after it.
uint32_t* WriteRunWords(GlContext& ctx, uint32_t* at, const RegisterRun& run);

}  // namespace g3

// The slots and validation steps of the same names.
void G3EmitDirtyState(GlContext& ctx);
void G3EmitTextureSlotRegisters(GlContext& ctx, uint32_t slotMask);
void G3SelectTextureSlotBank(GlContext& ctx);
void G3EmitTextureUnitControl(GlContext& ctx, int unit);

}  // namespace zrv::gl
