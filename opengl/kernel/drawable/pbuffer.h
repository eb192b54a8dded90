// WGL_ARB_pbuffer and WGL_ARB_render_texture: off-screen drawables, and their use as textures.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct DispatchTable;
struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct TextureObject;

// A pbuffer's image on one texture unit.
struct PbufferBinding {
  GlContext* context = nullptr;
  TextureObject* texture = nullptr;             // The pbuffer's own object; null while it is not bound.
  TextureObject* applicationTexture = nullptr;  // What it stands in for.
  int bufferName = 0;                           // WGL_FRONT_LEFT_ARB, ...
  bool imageCopied = false;                     // into the object's level images, for the processor to sample
};

struct PbufferRecord {
  HDC dc = nullptr;              // Null once the application has released it.
  Drawable* drawable = nullptr;  // The record holds a reference until the pbuffer is destroyed.
  int pixelFormat = 0;
  int32_t width = 0;
  int32_t height = 0;
  int mipmapTexture = 0;
  int textureTarget = WGL_NO_TEXTURE_ARB;
  int textureFormat = WGL_NO_TEXTURE_ARB;
  int level = 0;
  int cubeFace = WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;
  int32_t levelWidth = 0;
  int32_t levelHeight = 0;
  std::array<PbufferBinding, kTextureUnitSlots> units{};
  uint32_t handle = 0;
  PbufferRecord* next = nullptr;
};

// The first are the commands that need no context.
void KifInstallPbufferEntries(DispatchTable& table);

HPBUFFERARB KifCreatePbufferARB(HDC dc, int format, int width, int height, const int* attributes);
HDC KifGetPbufferDCARB(HPBUFFERARB pbuffer);
int KifReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc);
BOOL KifDestroyPbufferARB(HPBUFFERARB pbuffer);
BOOL KifQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value);
BOOL KifSetPbufferAttribARB(HPBUFFERARB pbuffer, const int* attributes);

// A record is good for as long as the hardware lock is held.
PbufferRecord* KifFirstPbuffer();
PbufferRecord* KifFindPbufferByDc(HDC dc);
PbufferRecord* KifFindPbufferByHandle(HPBUFFERARB pbuffer);
// Drawable creation, before KifInstallDrawableProcs: sets the mode fields of a pbuffer's drawable.
void KifMarkPbufferDrawable(Drawable& drawable, PbufferRecord& record);
// Points the descriptors of every face at the current level, after their blocks have changed.
void KifLayOutPbuffer(PbufferRecord& record);
bool KifSelectPbufferMipmapLevel(PbufferRecord& record, int level);
// A copy of one of a face's buffers as it is while `level` is drawn into, whichever level is selected now.
DrawableBuffer KifDescribePbufferLevel(const PbufferRecord& record, const DrawableBuffer& buffer, int face, int level);
// Submits what the calling thread has drawn into the level and face that are about to be left.
void KifFlushPbufferDrawing(const Drawable& drawable);
// Gives back every texture image that a pbuffer lent, before the pbuffer goes. The texture code installs it with its
// entries: no image is lent before.
using PbufferImageRelease = void (*)(PbufferRecord& record);
void KifSetPbufferImageRelease(PbufferImageRelease release);
void KifDestroyAllPbuffers();

}  // namespace zrv::gl
