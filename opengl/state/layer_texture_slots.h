// The slots through which texture objects and object buffers reach the hardware layer: their words and video memory.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

// A table of plain function pointers separates the code that calls for texture and buffer work
// from the code that does it. The pointers carry no state of their own, so each call is handed the
// GlContext and the object it works on. The types are only declared here, which suffices because
// the signatures name them by reference.
struct GlContext;
struct ImageDescriptor;
struct ObjectBuffer;
struct TextureEnvRecord;
struct TextureLevel;
struct TextureObject;

// Where a texture level or a whole texture lies in video memory, for the card and for the processor.
struct VideoPlacement {
  // The default 0 is an ordinary number for an offset, so only a null address can mark a placement
  // as unset.
  uint32_t offset = 0;
  std::byte* address = nullptr;
};
using TextureProc = void (*)(GlContext&, TextureObject&);
using TextureModeProc = void (*)(GlContext&, TextureObject&, GLenum mode);
using UploadLevelsProc = void (*)(GlContext&, TextureObject&, VideoPlacement);
using LoadTextureImageProc = void (*)(GlContext&, TextureObject&, TextureLevel&, int levelIndex, int x, int y,
                                      int width, int height);

// Each slot starts null and has no fallback, so it must be filled before it is called through.
struct LayerTextureSlots {
  // A texture's hardware words.
  TextureModeProc SetTextureMinFilter = nullptr;
  TextureModeProc SetTextureMagFilter = nullptr;
  TextureModeProc SetTextureWrapS = nullptr;
  TextureModeProc SetTextureWrapT = nullptr;
  TextureModeProc SetTextureWrapR = nullptr;
  void (*SetTextureBorderColor)(GlContext&, TextureObject&, uint32_t argb) = nullptr;
  // Takes the environment record and not a texture object, unlike its neighbours.
  void (*SetTextureLodBias)(GlContext&, TextureEnvRecord&) = nullptr;
  TextureProc ApplyTextureParameters = nullptr;
  void (*SetTextureFormat)(GlContext&, TextureObject&, int levelIndex) = nullptr;
  void (*SetTextureLevelOffset)(GlContext&, TextureObject&, int levelIndex) = nullptr;
  TextureProc SetTextureLevelRange = nullptr;
  // Sizes come as exponents: a 256 x 64 level is passed as 8 and 6.
  void (*SetTextureSizeLog2)(GlContext&, TextureObject&, int widthLog2, int heightLog2) = nullptr;
  void (*SetCubeFaceOffset)(GlContext&, TextureObject&, int face) = nullptr;
  void (*SetTextureTiling)(GlContext&, TextureObject&, uint32_t tiling) = nullptr;
  // The destination comes first, and only the source is const.
  void (*CopyTextureHardwareState)(GlContext&, TextureObject& destination, const TextureObject& source) = nullptr;

  // A texture's video memory.
  void (*GetTextureLayout)(GlContext&, const TextureObject&, const TextureLevel&, int& minWidth,
                           int& minHeight) = nullptr;
  uint32_t (*ComputeTextureVideoSize)(GlContext&, TextureObject&) = nullptr;
  LoadTextureImageProc LoadTextureImage = nullptr;
  // The three uploads share one signature, so a caller can choose one and call it the same way;
  // the placement is passed by value.
  UploadLevelsProc UploadTextureLevels2D = nullptr;
  UploadLevelsProc UploadTextureLevels3D = nullptr;
  UploadLevelsProc UploadTextureLevelsCube = nullptr;
  TextureProc FinishTextureLevels = nullptr;
  TextureProc ReadBackTextureImage = nullptr;
  bool (*GenerateMipmaps)(GlContext&, TextureObject&, int baseLevel) = nullptr;
  bool (*WriteTextureLevel)(GlContext&, TextureObject&, ImageDescriptor&, int levelIndex, int xOffset, int yOffset,
                            int x, int y, int width, int height) = nullptr;
  // There is a zOffset but no depth, so a box four slices deep takes four calls.
  bool (*WriteTextureSlice)(GlContext&, TextureObject&, ImageDescriptor&, int levelIndex, int xOffset, int yOffset,
                            int zOffset, int x, int y, int width, int height) = nullptr;

  // Object buffers.
  void (*UpdateObjectBuffer)(GlContext&, ObjectBuffer&, const void* source, uint32_t size, uint32_t offset) = nullptr;
  int (*AllocateObjectBuffer)(GlContext&, ObjectBuffer&) = nullptr;
};

}  // namespace zrv::gl
