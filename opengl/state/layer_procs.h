// The slots through which generic code reaches the hardware layer of a context. A layer fills those that it has a use
// for; every other slot is null, so a caller tests a slot (or uses CallIfSet) unless all layers fill it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/qbx.h"

#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct DirectRingRequest;
struct DisplayList;
struct Drawable;
struct DrawableBuffer;
struct GeometryNode;
struct GlContext;
struct ImageDescriptor;
struct KifDevice;
struct ListVideoBuffer;
struct ObjectBuffer;
struct OcclusionQuery;
struct Rect;
struct SurfaceCopyRequest;
struct SurfaceDescription;
struct SwVertexBuffer;
struct TextureEnvRecord;
struct TextureLevel;
struct TextureObject;

// Where a texture level or a whole texture lies in video memory, for the card and for the processor.
struct VideoPlacement {
  uint32_t offset = 0;
  std::byte* address = nullptr;
};

// The layout in which a layer would rather be handed client pixels.
struct PreferredPixelFormat {
  GLenum format;
  GLenum type;
  int bytesPerPixel;
  uint32_t surfaceFormat;
};

enum class PatchPass { kRepeatSubmission = 0, kFirstSubmission = 1 };
enum class StippledLineKind { kLines = 1, kLoop = 2, kStrip = 3 };
enum class BoxClass { kInside = 0, kOutside = 1, kPartlyInside = 2 };

using PixelAddressProc = std::byte* (*)(GlContext&, const DrawableBuffer&, int x, int y);
using TextureProc = void (*)(GlContext&, TextureObject&);
using TextureModeProc = void (*)(GlContext&, TextureObject&, GLenum mode);
using UploadLevelsProc = void (*)(GlContext&, TextureObject&, VideoPlacement);
using LoadTextureImageProc = void (*)(GlContext&, TextureObject&, TextureLevel&, int levelIndex, int x, int y,
                                      int width, int height);
using DrawNodeProc = void (*)(GlContext&, const GeometryNode&, uint32_t firstPrimitive, uint32_t primitiveCount);
using OcclusionQueryProc = void (*)(GlContext&, OcclusionQuery&);

struct LayerProcSlots {
  // Life cycle.
  // Once, at the first make-current, with the kernel interface open and before InitContext. False: the context cannot
  // be made.
  bool (*OpenContext)(GlContext&) = nullptr;
  ContextProc InitContext = nullptr;        // Once, at the first make-current, with a command buffer at hand.
  ContextProc GetRendererString = nullptr;  // Writes GlContext::rendererString.
  ContextProc QueryCapabilities = nullptr;
  ContextProc DiscardCaches = nullptr;   // At destruction, before the generic state is released.
  ContextProc DestroyContext = nullptr;  // At destruction, last.

  // Command buffers.
  ContextProc AllocateCommandBuffer = nullptr;
  ContextProc ReallocateCommandBuffer = nullptr;
  ContextProc ReleaseCommandBuffer = nullptr;
  // Answers the card address of the data stream's write position, or 0 when the room cannot be had.
  uint32_t (*ReserveCommandSpace)(GlContext&, uint32_t streamWords, uint32_t dataWords) = nullptr;
  ContextProc ResetPatchList = nullptr;
  void (*ApplyPatchList)(GlContext&, PatchPass) = nullptr;
  // Before a WGL call uses the stream between glBegin and glEnd: takes out the vertices of an unfinished packet.
  ContextProc ParkOpenPrimitive = nullptr;
  ContextProc ResumeOpenPrimitive = nullptr;
  ContextProc CancelOpenPrimitive = nullptr;
  QbxStatus (*MemoryBlitCallback)(KifDevice&, DirectRingRequest&) = nullptr;
  ContextProc FlushRenderCaches = nullptr;
  ContextProc WriteBackRenderCaches = nullptr;

  // Validation and state emission.
  bool (*SelectTransformPath)(GlContext&) = nullptr;
  ContextProc InstallImmediateDispatch = nullptr;
  void (*InstallColorDispatch)(GlContext&, bool installNow) = nullptr;
  ContextProc ChooseRasterPath = nullptr;
  ContextProc SelectPrimitivePaths = nullptr;
  ContextProc SelectRenderProcs = nullptr;
  bool (*ValidateBoundTextures)(GlContext&) = nullptr;
  bool (*ValidatePixelShader)(GlContext&) = nullptr;
  ContextProc BindVertexShader = nullptr;
  ContextProc SetupArrayFormats = nullptr;
  ContextProc ResetHardwareState = nullptr;  // Gives a vertex engine back its fixed-function inputs and outputs.
  ContextProc ComputeTclVertexFormat = nullptr;
  ContextProc UpdateBlendControl = nullptr;
  ContextProc EmitDirtyState = nullptr;
  ContextProc EmitFullState = nullptr;
  ContextProc EmitPerDrawState = nullptr;
  ContextProc UpdateDrawSurface = nullptr;
  void (*EmitTextureUnitControl)(GlContext&, int unit) = nullptr;
  bool (*SetDrawBufferFrontAndBack)(GlContext&, GLenum mode) = nullptr;

  // Vertices and primitives.
  ContextProc SyncCurrentAttributes = nullptr;
  void (*ComputeVertexFog)(GlContext&, float fogCoord) = nullptr;  // Stages the factor of the next vertex.
  void (*SetPrimitiveModeState)(GlContext&, GLenum mode) = nullptr;
  void (*SetLineStippleMode)(GlContext&, StippledLineKind) = nullptr;
  void (*EmitArrayDrawState)(GlContext&, SwVertexBuffer&) = nullptr;
  void (*BindArrayMemory)(GlContext&, const void* pointer, uint32_t slotBit) = nullptr;
  BoxClass (*ClassifyBox)(GlContext&, const std::array<float, 6>& minAndMax) = nullptr;

  // Program objects and fragment shaders.
  ContextProc VpRelease = nullptr;
  ContextProc FsInit = nullptr;
  ContextProc FsRelease = nullptr;
  bool (*CompileFragmentShader)(GlContext&) = nullptr;  // Works on FragmentShaderState::InForce.
  // Display lists. The eight slots for geometry nodes start out with the replay through the immediate entries.
  DrawNodeProc DrawListBlockKind1 = nullptr;  // One primitive.
  DrawNodeProc DrawListBlockKind2 = nullptr;  // Several.
  DrawNodeProc DrawListBlockKind3 = nullptr;  // One, indexed.
  DrawNodeProc DrawListBlockKind4 = nullptr;  // Several, indexed.
  DrawNodeProc DrawListBlockKind5 = nullptr;  // The same four for small nodes.
  DrawNodeProc DrawListBlockKind6 = nullptr;
  DrawNodeProc DrawListBlockKind7 = nullptr;
  DrawNodeProc DrawListBlockKind8 = nullptr;
  // Records a small node as commands in video memory. Without this slot, no node is given video memory.
  bool (*DrawListBlock)(GlContext&, ListVideoBuffer&) = nullptr;
  void (*ReplayListBlockVetch)(GlContext&, const DisplayList&) = nullptr;
  void (*SetHardwareClipping)(GlContext&, bool on) = nullptr;

  // The immediate-mode recorder, which the layer starts: the frame boundary (each glClear in render mode), the words of
  // each flush, the clip-volume hint, and its end; then the layer's own parts, its two tables and its break.
  ContextProc VetchOnClear = nullptr;
  ContextProc VetchCountClipHint = nullptr;
  void (*VetchNoteFlushEnd)(GlContext&, const uint32_t* writePointer) = nullptr;
  void (*VetchNoteFlushStart)(GlContext&, const uint32_t* start) = nullptr;
  ContextProc VetchDiscardRecordings = nullptr;
  ContextProc InstallVetchDispatch = nullptr;
  void (*VetchBreakStream)(GlContext&, int mode) = nullptr;

  // Clears and surfaces.
  void (*Clear)(GlContext&, GLbitfield mask) = nullptr;
  void (*ClearWithQuad)(GlContext&, GLbitfield mask) = nullptr;
  void (*FillBufferRect)(GlContext&, DrawableBuffer&, Drawable&, const Rect&, uint32_t value) = nullptr;
  // Makes a rectangle of the depth and stencil buffers fit for the processor to touch.
  void (*DrawScreenQuad)(GlContext&, int x, int y, int width, int height) = nullptr;
  ContextProc InvalidateFastDepthClear = nullptr;
  void (*ResolveAntialiasBuffer)(GlContext&, DrawableBuffer&) = nullptr;
  void (*EmitBlitSetup)(GlContext&, const SurfaceCopyRequest&) = nullptr;
  bool (*EmitSurfaceCopy)(GlContext&, Drawable&, const SurfaceCopyRequest&) = nullptr;
  PixelAddressProc GetPixelAddress = nullptr;
  PixelAddressProc GetReadPixelAddress = nullptr;
  PixelAddressProc GetDepthAddress = nullptr;
  PixelAddressProc GetStencilAddress = nullptr;
  void (*PixelWrittenHook)(GlContext&, int x, int y, std::byte* address) = nullptr;

  // Pixel rectangles. Those that answer false leave the work to the software path.
  bool (*DrawPixels)(GlContext&, int width, int height, GLenum format, GLenum type, const void* pixels,
                     bool packed) = nullptr;
  bool (*ReadPixels)(GlContext&, int x, int y, int width, int height, GLenum format, GLenum type,
                     void* pixels) = nullptr;
  bool (*CopyPixels)(GlContext&, ImageDescriptor&) = nullptr;
  bool (*DrawTexturedRect)(GlContext&, ImageDescriptor&, const SurfaceDescription& texture, int width, int height,
                           int widthLog2, int heightLog2) = nullptr;
  void (*DrawImageRect)(GlContext&, float left, float right, float top, float bottom, float z, int rowCount,
                        const uint32_t* rows) = nullptr;
  void (*AccumulateRect)(GlContext&, float value) = nullptr;
  PreferredPixelFormat (*GetPreferredPixelFormat)(GlContext&, GLenum format, GLenum type) = nullptr;

  // A texture's hardware words.
  TextureModeProc SetTextureMinFilter = nullptr;
  TextureModeProc SetTextureMagFilter = nullptr;
  TextureModeProc SetTextureWrapS = nullptr;
  TextureModeProc SetTextureWrapT = nullptr;
  TextureModeProc SetTextureWrapR = nullptr;
  void (*SetTextureBorderColor)(GlContext&, TextureObject&, uint32_t argb) = nullptr;
  void (*SetTextureLodBias)(GlContext&, TextureEnvRecord&) = nullptr;
  TextureProc ApplyTextureParameters = nullptr;
  void (*SetTextureFormat)(GlContext&, TextureObject&, int levelIndex) = nullptr;
  void (*SetTextureLevelOffset)(GlContext&, TextureObject&, int levelIndex) = nullptr;
  TextureProc SetTextureLevelRange = nullptr;
  void (*SetTextureSizeLog2)(GlContext&, TextureObject&, int widthLog2, int heightLog2) = nullptr;
  void (*SetCubeFaceOffset)(GlContext&, TextureObject&, int face) = nullptr;
  void (*SetTextureTiling)(GlContext&, TextureObject&, uint32_t tiling) = nullptr;
  void (*CopyTextureHardwareState)(GlContext&, TextureObject& destination, const TextureObject& source) = nullptr;

  // A texture's video memory.
  void (*GetTextureLayout)(GlContext&, const TextureObject&, const TextureLevel&, int& minWidth,
                           int& minHeight) = nullptr;
  uint32_t (*ComputeTextureVideoSize)(GlContext&, TextureObject&) = nullptr;
  LoadTextureImageProc LoadTextureImage = nullptr;
  UploadLevelsProc UploadTextureLevels2D = nullptr;
  UploadLevelsProc UploadTextureLevels3D = nullptr;
  UploadLevelsProc UploadTextureLevelsCube = nullptr;
  TextureProc FinishTextureLevels = nullptr;
  TextureProc ReadBackTextureImage = nullptr;
  bool (*GenerateMipmaps)(GlContext&, TextureObject&, int baseLevel) = nullptr;
  bool (*WriteTextureLevel)(GlContext&, TextureObject&, ImageDescriptor&, int levelIndex, int xOffset, int yOffset,
                            int x, int y, int width, int height) = nullptr;
  bool (*WriteTextureSlice)(GlContext&, TextureObject&, ImageDescriptor&, int levelIndex, int xOffset, int yOffset,
                            int zOffset, int x, int y, int width, int height) = nullptr;

  // Object buffers.
  void (*UpdateObjectBuffer)(GlContext&, ObjectBuffer&, const void* source, uint32_t size, uint32_t offset) = nullptr;
  int (*AllocateObjectBuffer)(GlContext&, ObjectBuffer&) = nullptr;

  // Fragment programs.
  ContextProc SetFragmentProgramLimits = nullptr;
  // Translates the bound program, even if it has a compiled form when `force` is set. False when it does not fit.
  bool (*CompileFragmentProgram)(GlContext&, bool force) = nullptr;
  ContextProc FpRelease = nullptr;

  // Occlusion counting.
  ContextProc BeginOcclusionTest = nullptr;
  ContextProc EndOcclusionTest = nullptr;
  ContextProc CollectOcclusionTest = nullptr;
  ContextProc GetOcclusionTestResult = nullptr;
  ContextProc FreeOcclusionTest = nullptr;
  OcclusionQueryProc BeginOcclusionQuery = nullptr;
  OcclusionQueryProc EndOcclusionQuery = nullptr;
  bool (*IsOcclusionQueryReady)(GlContext&, OcclusionQuery&) = nullptr;
  uint32_t (*GetOcclusionQueryState)(GlContext&, OcclusionQuery&) = nullptr;  // Waits for the count.
  OcclusionQueryProc DeleteOcclusionQuery = nullptr;
};

}  // namespace zrv::gl
