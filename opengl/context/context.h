// A rendering context: its topics (CoreState) and its own members, whose types live in the headers of the code that
// owns them. It is constructed in zeroed memory and destroyed like any object, so members may have initialisers and own
// memory. The larger members lie out of line, in one block that is made with the context (ContextAllocateMembers) and
// freed with it, so that this header only names their types: include a member's own header to use it.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/context/core_state.h"
#include "opengl/context/topic.h"

namespace zrv {
template <size_t kCapacity>
class FixedText;
}  // namespace zrv

namespace zrv::gl {

struct AncillaryFormat;
struct BufferAccessState;
struct BufferSetFormat;
struct ChannelFormat;
struct ColorModeFormat;
struct CommandBufferState;
struct CommandCursor;
struct ContextHandleRecord;
struct ContextMembers;
struct DispatchTable;
struct Drawable;
struct EngineSettings;
struct FragmentShaderState;
struct KifDevice;
struct LayerListSlots;
struct LayerProcSlots;
struct LayerProgramSlots;
struct LayerQuerySlots;
struct LayerStateHooks;
struct LayerSurfaceSlots;
struct LayerTextureSlots;
struct LayerValidationSlots;
struct LayerVertexSlots;
struct ObjectState;
struct ProgramState;
struct RasterPathSettings;
struct ShaderSettings;
struct StreamState;
struct SubmissionSettings;
struct TextureSettings;
struct VertexPathSettings;
struct VideoMemoryState;

using RendererText = FixedText<128>;
using ExtensionText = FixedText<4096>;
using WglExtensionText = FixedText<1024>;

struct GlContext : CoreState {
  GlContext() = default;
  ~GlContext();  // Frees the block of members.

  // The front end.
  DispatchTable* dispatch = nullptr;  // The table that the entry stubs jump through.
  GLenum PendingGlError = GL_NO_ERROR;
  int generation = 0;  // Of the adapter, 1 to 4.
  uint32_t CpuFeatures = 0;
  int IndexAsColor = 0;  // The layer plane: above 0, colour indices are kept as red values.
  bool SharesObjects = false;
  bool beingDestroyed = false;
  bool everCurrent = false;
  Drawable* drawable = nullptr;  // Both are null unless the context is current.
  Drawable* readDrawable = nullptr;

  // The hardware layer.
  void* layerState = nullptr;       // Zeroed memory behind the context, aligned to 64; only the layer knows its type.
  size_t layerTextureDataSize = 0;  // Of the layer's private part of a texture object.
  bool PerDrawUploadEnabled = true;

#define ZRV_CONTEXT_MEMBER(Type, member) Topic<Type> member;
#include "opengl/context/context_members.inc"
#undef ZRV_CONTEXT_MEMBER

  ContextMembers* members = nullptr;  // Null until ContextAllocateMembers succeeds.
};

// Allocates the block of the context's own members and binds every handle to its member. False when memory ran out.
[[nodiscard]] bool ContextAllocateMembers(GlContext& ctx);

}  // namespace zrv::gl
