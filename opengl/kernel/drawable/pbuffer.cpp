/*
 * Keeps a list of pbuffer records and creates, finds, changes and destroys the drawables behind
 * them. Creation turns the attribute list into a record, gives it a display DC of its own, lets
 * SetPixelFormat bring about the drawable, and then allocates buffers for its faces. The
 * application holds a number instead of a pointer, so each call looks its record up again under
 * the hardware lock. Destruction flushes pending drawing, takes back lent images and frees the
 * record, while the DC stays on a second list until KifDestroyAllPbuffers.
 */
#include "opengl/kernel/drawable/pbuffer.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/services/pixel_formats.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/drawable_format.h"

namespace zrv::gl {
namespace {

// Applies to width and height alike. Larger requests are clamped if they ask for the largest
// possible pbuffer, and refused otherwise.
constexpr int32_t kLargestExtent = 2048;

// The system library may remember a DC that had a pixel format, so none is deleted before the process detaches.
struct PbufferDc {
  HDC dc;
  PbufferDc* next;
};

// The hardware lock guards these.
constinit PbufferRecord* pbuffers = nullptr;
// Owns the DCs. A node outlives its record, and also the moment when the application releases the
// DC and the record forgets it.
constinit PbufferDc* pbufferDcs = nullptr;
// Counting starts at 1, so that the first handles are distinct from the null that reports failure.
constinit uint32_t nextHandle = 1;
constinit PbufferImageRelease releaseImages = nullptr;

// Sets the thread's last error and answers the zero of the result type: a null handle, FALSE or 0.
template <typename Result>
Result Fail(DWORD error) {
  SetLastError(error);
  return Result{};
}

// Answers the first match, or null. A lock that cannot be had looks like an empty list.
template <typename Predicate>
PbufferRecord* Find(Predicate matches) {
  const HardwareLock lock;
  PbufferRecord* record = lock ? pbuffers : nullptr;
  while (record != nullptr && !matches(*record)) record = record->next;
  return record;
}

// Creation.

struct PbufferRequest {
  PbufferRecord record;
  bool largest = false;
};

// For example, 256 by 128 suits a 2D texture but not a cube map, and a 1D texture needs a height
// of 1. ReadRequest has already turned away sizes below 1, so the casts lose nothing.
bool SizeSuitsTarget(int target, int32_t width, int32_t height) {
  const bool powersOfTwo =
      std::has_single_bit(static_cast<uint32_t>(width)) && std::has_single_bit(static_cast<uint32_t>(height));
  switch (target) {
    case WGL_NO_TEXTURE_ARB: return true;
    case WGL_TEXTURE_CUBE_MAP_ARB: return powersOfTwo && width == height;
    case WGL_TEXTURE_1D_ARB: return powersOfTwo && height == 1;
    case WGL_TEXTURE_2D_ARB: return powersOfTwo;
    default: return false;
  }
}

bool HasAlpha(HDC dc, int formatNumber) {
  const std::optional<DrawableFormat> format = IcdGetDrawableFormat(dc, formatNumber);
  return format && format->alphaBits != 0;
}

// Answers false for an unknown attribute or a bad value. Fields may have been written by then, but
// ReadRequest drops the whole request.
bool ApplyAttribute(PbufferRequest& request, HDC dc, int attribute, int value) {
  PbufferRecord& record = request.record;
  switch (attribute) {
    case WGL_PBUFFER_LARGEST_ARB:
      if (value == 0) return true;
      request.largest = true;
      // A request for 4096 by 1024 becomes 2048 by 1024 and so passes the size check in
      // KifCreatePbufferARB.
      record.width = std::min(record.width, kLargestExtent);
      record.height = std::min(record.height, kLargestExtent);
      return true;
    case WGL_TEXTURE_FORMAT_ARB:
      // RGBA is quietly lowered to RGB when the pixel format has no alpha bits.
      record.textureFormat =
          value == WGL_TEXTURE_RGBA_ARB && !HasAlpha(dc, record.pixelFormat) ? WGL_TEXTURE_RGB_ARB : value;
      return value == WGL_TEXTURE_RGB_ARB || value == WGL_TEXTURE_RGBA_ARB || value == WGL_NO_TEXTURE_ARB;
    case WGL_TEXTURE_TARGET_ARB:
      record.textureTarget = value;
      return SizeSuitsTarget(value, record.width, record.height);
    case WGL_MIPMAP_TEXTURE_ARB: record.mipmapTexture = value; return true;
    default: return false;
  }
}

std::optional<PbufferRequest> ReadRequest(HDC dc, int format, int width, int height, const int* attributes) {
  if (width < 1 || height < 1) return std::nullopt;
  PbufferRequest request{{.pixelFormat = format, .width = width, .height = height}};
  // The list consists of name and value pairs and ends at a name of 0. A null list means that
  // there are no attributes.
  for (; attributes != nullptr && attributes[0] != 0; attributes += 2) {
    if (!ApplyAttribute(request, dc, attributes[0], attributes[1])) return std::nullopt;
  }
  const PbufferRecord& record = request.record;
  // A texture format and a texture target come together or not at all.
  if ((record.textureFormat == WGL_NO_TEXTURE_ARB) != (record.textureTarget == WGL_NO_TEXTURE_ARB)) return std::nullopt;
  return request;
}

// With a DC and a handle, but no drawable yet.
PbufferRecord* AddRecord(const PbufferRecord& wanted) {
  // Everything that can fail is gathered in owners first. An early return frees it all, and after
  // the test below the release into the lists cannot stop halfway.
  OwnedDc dc(KifCreateDisplayDc());
  Owned<PbufferRecord> record = MakeOwned<PbufferRecord>(wanted);
  Owned<PbufferDc> node = MakeOwned<PbufferDc>();
  const HardwareLock lock;
  if (!dc || !record || !node || !lock) return nullptr;

  // The DC now belongs to the node; the record only refers to it.
  record->dc = dc.Release();
  *node = {record->dc, pbufferDcs};
  pbufferDcs = node.release();
  record->handle = nextHandle++;
  record->next = pbuffers;
  return pbuffers = record.release();
}

void RemoveRecord(PbufferRecord& record) {
  if (record.drawable != nullptr) {
    // A context that is still current keeps the drawable.
    record.drawable->pbuffer = nullptr;
    IcdReleaseDrawable(*record.drawable);
  }
  // Walking the links instead of the records lets the head be removed like any other entry. The
  // record must be in the list, as the walk has no other end.
  PbufferRecord** link = &pbuffers;
  while (*link != &record) link = &(*link)->next;
  IcdDelete(std::exchange(*link, record.next));
}

// The DC must be on the list. Its record should be gone by now, or it would be left with a deleted
// DC.
void DeletePbufferDc(HDC dc) {
  PbufferDc** link = &pbufferDcs;
  while ((*link)->dc != dc) link = &(*link)->next;
  DeleteDC(dc);
  IcdDelete(std::exchange(*link, (*link)->next));
}

// A texture has to be where the engine can read it.
bool AllocateFace(Drawable& drawable, int face) {
  // The face is selected first so that the allocation lands in its buffer set. validBuffers is
  // cleared so that it then speaks for this face alone.
  drawable.SelectFace(face);
  drawable.validBuffers = 0;
  return KifResizeDrawableBuffers(drawable, drawable.width, drawable.height) &&
         (!drawable.renderTexture || drawable.frontLeft->inVideoMemory);
}

bool KifCreatePbufferDrawable(PbufferRecord& record) {
  Drawable& drawable = *record.drawable;
  IcdMoveDrawableBuffers(drawable, 0, 0);
  drawable.width = record.width;
  drawable.height = record.height;

  bool allocated = true;
  // Starts with all bits set and keeps those that every face reports: 0b111 and 0b101 leave 0b101.
  uint32_t validInAllFaces = ~0u;
  // Faces that share blocks need only the first allocated; KifLayOutPbuffer lends its buffers to
  // the others.
  for (int face = 0; allocated && face < (drawable.FacesShareBlocks() ? 1 : drawable.FaceCount()); ++face) {
    allocated = AllocateFace(drawable, face);
    validInAllFaces &= drawable.validBuffers;
  }
  drawable.SelectFace(0);
  drawable.validBuffers = validInAllFaces;
  // A failure on a later face gives back the earlier ones too, so CreateLargestDrawable can start
  // again at a smaller size.
  if (!allocated) KifFreeDrawableBuffers(drawable);
  return drawable.pbufferReady = allocated;
}

bool CreateLargestDrawable(PbufferRecord& record, bool mayShrink) {
  while (!KifCreatePbufferDrawable(record)) {
    // Both sides are halved together, which keeps the proportions and any powers of two: 2048 by
    // 512 becomes 1024 by 256. Once a side is 1 there is no further attempt.
    if (!mayShrink || record.width < 2 || record.height < 2) return false;
    record.width /= 2;
    record.height /= 2;
  }
  return true;
}

void Destroy(PbufferRecord& record) {
  // What has been drawn with its image has to be on its way before the memory goes.
  GlContext* ctx = CurrentContextOrNull();
  if (ctx != nullptr && ctx->cursor->HoldsDrawing()) KifFlushCommandBuffer(*ctx);
  // The callback needs the record and its drawable, so it runs before RemoveRecord.
  if (releaseImages != nullptr) releaseImages(record);
  RemoveRecord(record);
}

// A front buffer without memory counts as not lost.
bool IsLost(Drawable& drawable) {
  DrawableBuffer& front = *drawable.frontLeft;
  return front.HasMemory() && front.CheckLost(front, drawable);
}

bool SelectCubeFace(PbufferRecord& record, int face) {
  Drawable& drawable = *record.drawable;
  if (face < WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB || face > WGL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB || !drawable.cubeMap) {
    return Fail<bool>(ERROR_INVALID_DATA);
  }
  // Drawing that is still queued was meant for the old face, so it is submitted before the
  // selection changes.
  KifFlushPbufferDrawing(drawable);
  record.cubeFace = face;
  // The six face constants are consecutive, so positive X gives index 0 and negative Z gives 5.
  drawable.currentFace = face - WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;
  drawable.SelectFace(drawable.currentFace);
  KifInvalidateRenderTargets(drawable);
  return true;
}

}  // namespace

PbufferRecord* KifFirstPbuffer() { return pbuffers; }

PbufferRecord* KifFindPbufferByDc(HDC dc) {
  // A released record has a null DC, so a null argument must be kept from matching it.
  return Find([&](const PbufferRecord& record) { return dc != nullptr && record.dc == dc; });
}

PbufferRecord* KifFindPbufferByHandle(HPBUFFERARB pbuffer) {
  const auto handle = reinterpret_cast<uintptr_t>(pbuffer);
  return Find([&](const PbufferRecord& record) {
    // A pbuffer still under construction has no ready drawable and cannot be found by its handle.
    return record.handle == handle && record.drawable != nullptr && record.drawable->pbufferReady;
  });
}

void KifMarkPbufferDrawable(Drawable& drawable, PbufferRecord& record) {
  drawable.pbuffer = &record;
  drawable.isPbuffer = true;
  drawable.renderTexture = record.textureTarget != WGL_NO_TEXTURE_ARB;
  // The mipmap attribute has no effect unless a texture target was asked for as well.
  drawable.mipmapped = drawable.renderTexture && record.mipmapTexture != 0;
  drawable.cubeMap = record.textureTarget == WGL_TEXTURE_CUBE_MAP_ARB;
  drawable.frontEmulation = drawable.privateBack = drawable.privateDepth = true;
  drawable.supersample = {};
}

HPBUFFERARB KifCreatePbufferARB(HDC dc, int format, int width, int height, const int* attributes) {
  const std::optional<PbufferRequest> request = ReadRequest(dc, format, width, height, attributes);
  if (!request) return Fail<HPBUFFERARB>(ERROR_INVALID_DATA);
  const bool fits = std::max(request->record.width, request->record.height) <= kLargestExtent;
  PbufferRecord* record = fits ? AddRecord(request->record) : nullptr;
  if (record == nullptr) return Fail<HPBUFFERARB>(ERROR_NO_SYSTEM_RESOURCES);

  // The system library calls the front end, which creates the drawable. It has locks of its own, so ours is not held.
  const bool formatSet = SetPixelFormat(record->dc, format, nullptr);
  const HardwareLock lock;
  if (!lock) return Fail<HPBUFFERARB>(ERROR_NO_SYSTEM_RESOURCES);
  // The drawable was created inside SetPixelFormat, so it is looked up by the DC and entered in
  // the record only now.
  record->drawable = IcdFindDrawable(record->dc);
  const bool hasDrawable = formatSet && record->drawable != nullptr;
  if (hasDrawable && CreateLargestDrawable(*record, request->largest)) {
    // Level 0 fills in levelWidth and levelHeight and lays out the buffers, which the record lacks
    // until then.
    KifSelectPbufferMipmapLevel(*record, 0);
    return reinterpret_cast<HPBUFFERARB>(uintptr_t{record->handle});
  }
  // RemoveRecord frees the record, so the DC is saved first.
  const HDC ownDc = record->dc;
  RemoveRecord(*record);
  DeletePbufferDc(ownDc);
  // With a drawable in place the failure was one of memory; without one the format was not
  // accepted.
  return Fail<HPBUFFERARB>(hasDrawable ? ERROR_NO_SYSTEM_RESOURCES : ERROR_INVALID_PIXEL_FORMAT);
}

HDC KifGetPbufferDCARB(HPBUFFERARB pbuffer) {
  const HardwareLock lock;
  const PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  return record != nullptr ? record->dc : nullptr;
}

// The drawable stays until the pbuffer is destroyed, since queries and textures still use it.
int KifReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC) {
  const HardwareLock lock;
  PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr) return Fail<int>(ERROR_INVALID_HANDLE);
  // Only the record forgets the DC. A second release finds null and fails with ERROR_DC_NOT_FOUND.
  return std::exchange(record->dc, nullptr) != nullptr ? 1 : Fail<int>(ERROR_DC_NOT_FOUND);
}

BOOL KifDestroyPbufferARB(HPBUFFERARB pbuffer) {
  const HardwareLock lock;
  PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr) return Fail<BOOL>(ERROR_INVALID_HANDLE);
  // Has to be read before Destroy frees the record. The call still answers TRUE in that case, with
  // the last error set.
  const bool dcWasReleased = record->dc == nullptr;
  Destroy(*record);
  if (dcWasReleased) SetLastError(ERROR_DC_NOT_FOUND);
  return TRUE;
}

BOOL KifQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value) {
  const HardwareLock lock;
  const PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr || value == nullptr) return FALSE;
  switch (attribute) {
    // Width and height are those of level 0, whichever level is selected.
    case WGL_PBUFFER_WIDTH_ARB: *value = record->width; return TRUE;
    case WGL_PBUFFER_HEIGHT_ARB: *value = record->height; return TRUE;
    case WGL_PBUFFER_LOST_ARB: *value = IsLost(*record->drawable); return TRUE;
    case WGL_TEXTURE_TARGET_ARB: *value = record->textureTarget; return TRUE;
    case WGL_MIPMAP_TEXTURE_ARB: *value = record->mipmapTexture; return TRUE;
    case WGL_MIPMAP_LEVEL_ARB: *value = record->level; return TRUE;
    case WGL_CUBE_MAP_FACE_ARB: *value = record->cubeFace; return TRUE;
    default: return FALSE;
  }
}

BOOL KifSetPbufferAttribARB(HPBUFFERARB pbuffer, const int* attributes) {
  if (attributes == nullptr) return Fail<BOOL>(ERROR_INVALID_DATA);
  const HardwareLock lock;
  PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr) return Fail<BOOL>(ERROR_INVALID_HANDLE);

  // Attributes take effect one by one: those before a failing one stay applied. Other names are
  // passed over.
  for (; attributes[0] != 0; attributes += 2) {
    if (attributes[0] == WGL_MIPMAP_LEVEL_ARB && !KifSelectPbufferMipmapLevel(*record, attributes[1])) return FALSE;
    if (attributes[0] == WGL_CUBE_MAP_FACE_ARB && !SelectCubeFace(*record, attributes[1])) return FALSE;
  }
  return TRUE;
}

// Records go first, since destroying them leaves their DCs on the second list for the loop after
// it.
void KifDestroyAllPbuffers() {
  const HardwareLock lock;
  if (!lock) return;
  while (pbuffers != nullptr) Destroy(*pbuffers);
  while (pbufferDcs != nullptr) DeletePbufferDc(pbufferDcs->dc);
}

void KifInstallPbufferEntries(DispatchTable& table) {
  table.wglCreatePbufferARB = KifCreatePbufferARB;
  table.wglGetPbufferDCARB = KifGetPbufferDCARB;
  table.wglReleasePbufferDCARB = KifReleasePbufferDCARB;
  table.wglDestroyPbufferARB = KifDestroyPbufferARB;
  table.wglQueryPbufferARB = KifQueryPbufferARB;
}

void KifSetPbufferImageRelease(PbufferImageRelease release) { releaseImages = release; }

}  // namespace zrv::gl
