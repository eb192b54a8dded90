// The generic procedures of a context for the context as a whole: everything that a hardware layer may replace but
// that has a default which needs no hardware. The pickers, the vertex procedures and the commands' procedures lie in
// the headers beside this one; what only a layer can do is in the layer's slots.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "opengl/base/arena.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

class Answer;
struct AttribEntry;
struct GlContext;

struct CoreProcSlots {
  // The context as a whole.
  ContextProc FlushContext = nullptr;
  ContextProc FinishContext = nullptr;
  ContextProc FlushForCpuAccess = nullptr;
  void (*CopyMemoryBlock)(void* destination, const void* source, size_t bytes) = nullptr;
  bool (*CopyContextState)(GlContext& destination, GlContext& source, GLbitfield mask) = nullptr;
  ArenaProcTable ArenaProcs;

  // Window geometry. The first two answer whether the drawable's buffers are usable.
  bool (*ApplyViewport)(GlContext&) = nullptr;
  bool (*ApplyScissorViewport)(GlContext&) = nullptr;
  ContextProc UpdateWindowClip = nullptr;

  // Set by the front end, for the drawable services: what the folders above them do for a context whose drawable has
  // new buffers (the viewport, the window clip, the state that follows the buffers' size, the textures' view of the
  // display), and for one whose video memory has been taken (its buffer objects and display lists).
  ContextProc FollowNewBuffers = nullptr;
  ContextProc RecoverVideoMemory = nullptr;

  // Set by the display lists: records an error in the open list, (at each glClear) starts the call cache's next
  // frame, and names the list being compiled for the state table (0 while none is).
  void (*SaveListError)(GlContext&, GLenum error) = nullptr;
  ContextProc AdvanceListCallCache = nullptr;
  GLuint (*CompilingListName)(const GlContext&) = nullptr;

  // Set by the vertex shaders: the state table's answers for the bound shader's name and whether the one in use runs
  // on the card.
  Answer (*VertexShaderBinding)(GlContext&) = nullptr;
  Answer (*VertexShaderOptimized)(GlContext&) = nullptr;

  // Set by the textures: the attribute stack's GL_TEXTURE_BIT group, the residency of the enabled units' textures
  // (which validation brings up to date), and the name bound to a target on the active unit, which the state table
  // answers (the target is one that binds).
  void (*SaveTextureGroup)(GlContext&, AttribEntry&) = nullptr;
  void (*RestoreTextureGroup)(GlContext&, const AttribEntry&) = nullptr;
  ContextProc ValidateTextureResidency = nullptr;
  Answer (*ActiveTextureBinding)(GlContext&, GLenum target) = nullptr;

  // Set by the programs and shaders: bring what they derive from their enables up to date, after either vertex enable
  // has changed, after the fragment shaders' has, and after the fragment programs' may have too. They take the lock.
  ContextProc SelectCurrentShader = nullptr;
  ContextProc FollowFragmentShaderEnable = nullptr;
  ContextProc FollowFragmentEnables = nullptr;

  // Brackets around CPU access: to the buffers of an SW_ACCESS_* mask, and to those being drawn to.
  void (*BeginBufferAccessProc)(GlContext&, uint32_t buffers) = nullptr;
  void (*EndBufferAccessProc)(GlContext&, uint32_t buffers) = nullptr;
  ContextProc BeginDrawBufferAccessProc = nullptr;
  ContextProc EndDrawBufferAccessProc = nullptr;
};

}  // namespace zrv::gl
