// Texture objects and their mipmap levels.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/named_object.h"
#include "opengl/state/texture_parameters.h"

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;
struct TexelFormat;
struct TextureObject;
struct TextureRegion;
struct VideoMemoryRecord;
// Held by value and named here with declarations: the codes lie in texel_format_code.h and the targets in
// texture_target.h, which only the code that names a code or a target includes.
enum TexelFormatCode : uint32_t;
enum TextureTarget : uint32_t;

// A cube map has a level array of its own, and then one for each side.
inline constexpr uint32_t kTextureFaceSlots = 7;

struct TextureLevel {
  std::byte* image = nullptr;  // in system memory
  uint32_t imageBytes = 0;

  // With the border.
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t texelCount2D = 0;

  // Without it.
  int32_t innerWidth = 0;
  int32_t innerHeight = 0;
  int32_t innerDepth = 0;
  float innerWidthF = 0.0f;
  float innerHeightF = 0.0f;
  float innerDepthF = 0.0f;
  int32_t widthLog2 = 0;
  int32_t heightLog2 = 0;
  int32_t depthLog2 = 0;
  int32_t border = 0;

  GLenum internalFormat = 1;  // as the application gave it
  GLenum baseFormat = 0;
  TexelFormatCode texelCode{};  // TEXEL_L8
  const TexelFormat* texelFormat = nullptr;
  uint32_t redBits = 0;
  uint32_t greenBits = 0;
  uint32_t blueBits = 0;
  uint32_t alphaBits = 0;
  uint32_t luminanceBits = 0;
  uint32_t intensityBits = 0;
  uint32_t depthBits = 0;
  int32_t bitsPerTexel = 0;
  int32_t bytesPerTexel = 0;
  bool compressed = false;
  // A FetchTexelProc, or null for a level that cannot be sampled.
  void (*fetchProc)(const TextureLevel&, const TextureObject&, int r, int t, int s, Color& texel) = nullptr;

  std::array<uint8_t, 4> averageColor{};
  bool averageValid = false;

  // The level's place in the texture's video memory, and the region still to be written there.
  void (*loadProc)(GlContext&, TextureObject&, TextureLevel&, int levelIndex, int x, int y, int width,
                   int height) = nullptr;
  uint32_t videoOffset = 0;           // for the card
  std::byte* videoAddress = nullptr;  // for the processor
  uint32_t hardwareFormat = 0;        // these three are the layer's
  uint32_t hardwareTiling = 0;
  int32_t rowPitch = 0;
  int32_t dirtyX = 0;
  int32_t dirtyY = 0;
  int32_t dirtyZ = 0;
  int32_t dirtyWidth = 0;
  int32_t dirtyHeight = 0;
  int32_t dirtyDepth = 0;

  // A dirty region counts from the first stored texel, which is the border's if there is one.
  void ResetDirtyRegion() {
    dirtyX = dirtyY = dirtyZ = 0;
    dirtyWidth = width;
    dirtyHeight = height;
    dirtyDepth = depth;
  }
};

// What a texture keeps in the owner's word of its video-memory record.
inline constexpr uint32_t TEXMEM_NONE = 0;
inline constexpr uint32_t TEXMEM_RESIDENT = 1;
inline constexpr uint32_t TEXMEM_DIRTY = 4;        // regions recorded in the levels have yet to be uploaded
inline constexpr uint32_t TEXMEM_PBUFFER = 6;      // the image is a pbuffer's colour buffer
inline constexpr uint32_t TEXMEM_VIDEO_NEWER = 7;  // the card wrote the video copy

using TextureProc = void (*)(GlContext&, TextureObject&);

// The hardware layer's private part follows the record in the same allocation.
struct TextureObject : NamedObject, TextureParameters {
  GLuint creationName = 0;
  TextureTarget targetIndex{};  // kTexture1D
  int32_t dimensions = 0;
  int32_t faceCount = 1;
  int32_t levelSlots = 0;           // in each face's array
  int32_t levelCount = 0;           // of the full chain that the last level defined implies
  TextureLevel** levels = nullptr;  // of the current face
  std::array<TextureLevel**, kTextureFaceSlots> faceLevels{};

  // Defines a level of the current face, and answers whether it has storage now.
  bool (*imageStoreProc)(GlContext&, TextureObject&, int level, GLenum internalFormat, int width, int height, int depth,
                         int border, int dimensions) = nullptr;
  void (*levelReleaseProc)(GlContext&, TextureObject&, int level) = nullptr;
  // Convert a client image, and a rectangle of the read buffer, into the descriptor's destination.
  void (*uploadProc)(GlContext&, ImageDescriptor&, TextureObject&, int level) = nullptr;
  void (*copyProc)(GlContext&, ImageDescriptor&, TextureObject&, int level) = nullptr;
  void (*regionChangedProc)(GlContext&, TextureObject&, int level, int face, const TextureRegion&) = nullptr;
  TextureProc deleteProc = nullptr;
  uint32_t (*prepareProc)(GlContext&, TextureObject&) = nullptr;  // readies it for drawing; answers a TEXMEM_* state
  TextureProc levelRangeProc = nullptr;                           // after a change of the base or maximum level

  // Render to texture. The hook runs before the object leaves a unit or gets a new image, and answers the object to go
  // on with.
  TextureObject* (*unbindHook)(GlContext&, TextureObject&, uint32_t unit) = nullptr;
  TextureObject* substitute = nullptr;

  // Of level 0.
  int32_t sizeLog2 = 0;
  bool hasBorder = false;
  float rectScaleS = 0.0f;
  float rectScaleT = 0.0f;

  // Of the last level defined.
  const TexelFormat* texelFormat = nullptr;
  GLenum clientType = 0;
  TextureFormatClass formatClass = TextureFormatClass::kAlpha;

  // The outcome of the last completeness check.
  bool baseComplete = false;
  bool mipmapComplete = false;
  bool levelColorsAgree = false;

  bool mipmapsDirty = false;
  std::array<bool, kTextureFaceSlots> faceMipsDefined{};
  bool autoCompressed = false;  // the levels are compressed though the application did not ask for it
  GLenum autoSourceFormat = 0;  // what it did ask for
  bool eighthsPalette = false;  // the chip decodes a colour block's inner colours at 3/8 and 5/8
  bool deleted = false;         // the name table has let go of it

  void* layerData = nullptr;
  VideoMemoryRecord* memory = nullptr;
  uint32_t displayEpoch = 0;  // in which the video copy was made
  bool residentFlag = false;
  int32_t loadedLevelCount = 0;  // levels whose images are in the video copy

  bool IsCubeMap() const { return faceCount > 1; }
  // The level arrays that hold images are [FirstFace(), faceCount).
  int32_t FirstFace() const { return IsCubeMap() ? 1 : 0; }
  void ForgetCompleteness() { baseComplete = mipmapComplete = false; }
  // The last level that can be sampled; below the base level when that lies beyond the chain.
  int32_t LastLevel() const { return maxLevel < levelCount ? maxLevel : levelCount - 1; }
};

}  // namespace zrv::gl
