// What has changed since derived state was last brought up to date. Setters store a value and mark it here (see
// state_change.h); validation reads the marks and clears them.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"

namespace zrv::gl {

enum class CurvettaPart : uint32_t;
enum class DirtyBitA : uint32_t;
enum class DirtyBitB : uint32_t;
enum class DirtyBitC : uint32_t;
enum class FragmentProgramPart : uint32_t;
enum class LightPart : uint32_t;
enum class LightingPart : uint32_t;
enum class MaterialPart : uint32_t;
enum class SpotPart : uint32_t;
enum class VertexShaderPart : uint32_t;

// Tables of the software pipeline that have to be rebuilt.
enum class DirtyGroup : uint32_t { kAlphaTest = 0x1, kStencilTest = 0x2, kStencilOps = 0x4, kAll = 0xFFFFFFFF };

struct DirtyState {
  Flags<DirtyBitA> DirtyA;  // transform and primitive state changed since the last validation
  Flags<DirtyBitB> DirtyB;  // fragment state
  Flags<DirtyBitC> DirtyC;  // matrices
  uint32_t DirtyD = 0;      // units whose texture has to be resolved again
  // Those of them that only a fragment program's taking over the units marked, and whose enables it left as they
  // were: nothing of them changed unless a later mark clears their bits.
  uint32_t DirtyUnitsRetakenAlike = 0;
  // Names the state as it stands, unique among all contexts, or 0 once it has changed since one was taken: what is
  // derived from the state and kept with the serial that it was derived at holds while the two are equal.
  uint64_t StateSerial = 0;
  Flags<DirtyGroup> DirtyGroups = DirtyGroup::kAll;

  // Changes that the hardware has seen and the software pipeline has not.
  Flags<DirtyBitA> SoftwarePendingA;
  Flags<DirtyBitB> SoftwarePendingB;

  uint32_t DirtyClipPlanes = 0;
  uint32_t DirtyTextureUnits = 0;  // units whose parameters or environment changed
  uint32_t DirtyTexGenUnits = 0;
  Flags<VertexShaderPart> DirtyVertexShaderParts;
  Flags<FragmentProgramPart> DirtyFragmentProgramParts;
  Flags<CurvettaPart> DirtyCurvettaParts;
  Flags<LightingPart> DirtyLightingParts;
  Flags<MaterialPart> DirtyMaterialParts;
  std::array<Flags<LightPart>, kMaxLights> DirtyLightParts{};
  std::array<Flags<SpotPart>, kMaxLights> DirtySpotParts{};
};

}  // namespace zrv::gl
