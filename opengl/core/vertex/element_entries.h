// For each kind of array, the procedures that send an element as the matching immediate-mode command. A type or size
// that the kind does not have is null.
#pragma once

#include "opengl/state/array_source.h"
#include "opengl/state/component_types.h"

namespace zrv::gl {

using EmitTable = ByTypeAndSize<ArrayEmitProc>;

extern const EmitTable kPositionEntries;
extern const EmitTable kStreamPositionEntries;
extern const EmitTable kNormalEntries;
extern const EmitTable kTexCoordEntries;
extern const EmitTable kColorEntries;
extern const EmitTable kSecondaryColorEntries;
extern const EmitTable kFogCoordEntries;
extern const EmitTable kWeightEntries;
extern const EmitTable kEdgeFlagEntries;
extern const EmitTable kPlainVariantEntries;
extern const EmitTable kNormalizedVariantEntries;

// The emitProc of an array that has no elements to send.
inline void CoreNoOpArrayProc(const DispatchTable&, const ArrayRecord&, const std::byte*) {}

}  // namespace zrv::gl
