// What a context keeps of vertex shading. The shaders and symbols themselves are in a table that contexts can share.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/state/context_proc.h"
#include "opengl/state/shader_counts.h"

namespace zrv::gl {

struct SwVertex;
struct VertexShaderRecord;
struct VertexShaderTable;
struct VsCompiledShader;
struct VsSymbol;

using VsRecordProc = void (*)(GlContext&, VertexShaderRecord&);
using VsValueProc = void (*)(GlContext&, VertexShaderRecord&, const VsSymbol&);

// The back end: the interpreter, unless the layer has put its own in. A slot with nothing to do is null.
// BindVertexShader is among the layer's slots, and what the software pipeline calls is in SwVertexProgramProcs.
struct VertexShaderProcs {
  ContextProc InitVertexShaderLimits = nullptr;
  ContextProc SetVertexProgramNativeLimits = nullptr;
  ContextProc VsFree = nullptr;

  // Those that answer false have run out of memory.
  bool (*VsAllocCompiled)(GlContext&, VertexShaderRecord&) = nullptr;  // fills every empty entry of compiledSlots
  void (*VsFreeCompiled)(GlContext&, VertexShaderRecord&, bool final) = nullptr;
  // The context leaves a table that others keep: all that its own entry of compiledSlots holds goes, and the entry is
  // left empty for the next context that takes the slot.
  VsRecordProc VsFreeLeavingCompiled = nullptr;
  VsRecordProc OptimizeVertexShader = nullptr;
  bool (*CompileVertexShader)(GlContext&, VertexShaderRecord&) = nullptr;
  VsRecordProc VsOptimize = nullptr;
  VsRecordProc VsMarkDirty = nullptr;  // another context has recorded the shader anew

  // A new value of an invariant or local constant that the compiled form reads.
  VsValueProc VsSetVariant1 = nullptr;
  VsValueProc VsSetVariant4 = nullptr;
  VsValueProc VsSetVariant16 = nullptr;
  // And of a variant.
  VsValueProc VsSetConstant1 = nullptr;
  VsValueProc VsSetConstant4 = nullptr;
  VsValueProc VsSetConstant16 = nullptr;

  void (*VsShadeVertex)(GlContext&, SwVertex&) = nullptr;
  // A layer whose compiled form also holds the interpreter's, for the software pipeline, answers that of this context.
  VsCompiledShader* (*VsInterpreterForm)(const GlContext&, const VertexShaderRecord&) = nullptr;
};

struct VertexShaderState {
  VertexShaderTable* vsTable = nullptr;
  uint32_t vsContextSlot = 0;  // this context's entry in every compiledSlots

  // Indices into the table's shaders.
  uint32_t vsCurrentShader = 0;  // the one that runs: the program's while those are enabled, else the application's
  uint32_t vsBoundShader = 0;    // the application's, which its commands record and query
  uint32_t vsProgramShader = 0;  // the bound vertex program's
  bool vsRecording = false;

  VsCounts vsMaxLimits = kSoftwareShaderLimits;
  VsCounts vsMaxOptimizedLimits = kSoftwareShaderLimits;
  VsCounts vsCurrentCounts;  // of the application's shader

  VertexShaderProcs procs;
  void* vsMemoryRecord = nullptr;  // the layer's
};

}  // namespace zrv::gl
