#include "opengl/layers/g4/surface/processor_copy.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/layers/g4/surface/blits.h"

namespace zrv::gl {
namespace {

// Where the processor reaches a card address that lies in one of the drawable's buffers, or null.
std::byte* CpuAddressOf(Drawable& drawable, uint32_t address) {
  std::byte* found = nullptr;
  ForEachBuffer(drawable, [&](DrawableBuffer& buffer) {
    const uint64_t end = uint64_t{buffer.gpuAddress} + buffer.blockBytes - buffer.blockOffset;
    if (found == nullptr && buffer.base != nullptr && address >= buffer.gpuAddress && address < end) {
      found = buffer.base + (address - buffer.gpuAddress);
    }
  });
  // The block that keeps the back buffer's picture across a display change is copied to and from as well.
  const BlockReply& saved = drawable.savedBack;
  const uint64_t savedEnd = uint64_t{saved.gpuAddress} + saved.bytes;
  if (found == nullptr && saved.handle != 0 && address >= saved.gpuAddress && address < savedEnd) {
    found = saved.cpuAddress.Get() + (address - saved.gpuAddress);
  }
  return found;
}

// Where each channel of a colour layout lies in its pixel; a channel of no bits reads as full.
struct ChannelField {
  uint32_t bits, shift;
};
struct ColourLayout {
  uint32_t format;
  std::array<ChannelField, 4> channels;  // alpha, red, green, blue
};
constexpr std::array<ColourLayout, 5> kColourLayouts{{
    {kSurfaceArgb8888, {{{8, 24}, {8, 16}, {8, 8}, {8, 0}}}},
    {kSurfaceRgb565, {{{0, 0}, {5, 11}, {6, 5}, {5, 0}}}},
    {kSurfaceArgb1555, {{{1, 15}, {5, 10}, {5, 5}, {5, 0}}}},
    {kSurfaceArgb4444, {{{4, 12}, {4, 8}, {4, 4}, {4, 0}}}},
    {kSurfaceRgb332, {{{0, 0}, {3, 5}, {3, 2}, {2, 0}}}},
}};

const ColourLayout* ColourLayoutOf(uint32_t format) {
  const auto* row = std::ranges::find(kColourLayouts, format, &ColourLayout::format);
  return row == kColourLayouts.end() ? nullptr : row;
}

uint32_t LoadPixel(const std::byte* at, uint32_t bytes) {
  uint32_t value = 0;
  std::memcpy(&value, at, std::min<uint32_t>(bytes, sizeof value));
  return value;
}

// A pixel of one colour layout in another: each channel scaled to the other's width.
void ConvertColour(const std::byte* source, const ColourLayout& from, uint32_t sourceBytes, std::byte* destination,
                   const ColourLayout& to, uint32_t destinationBytes) {
  const uint32_t in = LoadPixel(source, sourceBytes);
  uint32_t out = 0;
  for (size_t c = 0; c < from.channels.size(); ++c) {
    const auto [inBits, inShift] = from.channels[c];
    const auto [outBits, outShift] = to.channels[c];
    const uint32_t inMask = LowBits(inBits), outMask = LowBits(outBits);
    const uint32_t value = inBits == 0 ? 255 : (in >> inShift & inMask) * 255 / inMask;
    out |= (value * outMask + 127) / 255 << outShift;
  }
  std::memcpy(destination, &out, std::min<uint32_t>(destinationBytes, sizeof out));
}

// Samples are resolved by the card's drawable copy, through the set of the context that draws into the drawable.
bool ResolveOnTheCard(Drawable& drawable, const SurfaceCopyRequest& request) {
  GlContext* ctx = CurrentContextOrNull();
  if (ctx == nullptr || ctx->drawable != &drawable) return false;
  KifFlushCommandBuffer(*ctx);
  if (!G4EmitDrawableCopy(*ctx, request)) return false;
  KifFlushCommandBuffer(*ctx);
  return true;
}

G4AddressState AddressStateOf(const SurfaceDescription& surface, uint32_t bytesPerPixel, uint32_t tiled) {
  return G4InitAddressState(kG4MemoryPipes, static_cast<int32_t>(bytesPerPixel * kG4PixelsPerTile),
                            static_cast<uint32_t>(surface.pitchPixels), static_cast<uint32_t>(surface.height), tiled,
                            0);
}

}  // namespace

bool G4CopyDrawableRect(Drawable& drawable, const SurfaceCopyRequest& request) {
  if ((request.flags & kCopyResolve) != 0) return ResolveOnTheCard(drawable, request);
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  // A wider pixel of another colour layout is no set of samples of a narrower one (a 32-bit back buffer shown in a
  // 16-bit mode): its channels are converted.
  const ColourLayout* sourceLayout = ColourLayoutOf(source.format);
  const ColourLayout* destinationLayout = ColourLayoutOf(destination.format);
  const bool convertsColours =
      sourceLayout != nullptr && destinationLayout != nullptr && source.format != destination.format;
  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  const uint32_t sourceBytes = G4SurfaceBytesPerPixel(source.format);
  const uint32_t destinationBytes = G4SurfaceBytesPerPixel(destination.format);
  std::byte* const sourceBase = CpuAddressOf(drawable, source.address);
  std::byte* const destinationBase = CpuAddressOf(drawable, destination.address);
  if (sourceBytes == 0 || destinationBytes == 0 || sourceBase == nullptr || destinationBase == nullptr ||
      from.Width() != to.Width() || from.Height() != to.Height() || from.left < 0 || from.top < 0 || to.left < 0 ||
      to.top < 0) {
    return false;
  }
  const G4AddressState in = AddressStateOf(source, sourceBytes, source.tiling != 0 ? 1 : 0);
  const G4AddressState out = AddressStateOf(destination, destinationBytes, 0);
  // A surface that the card could not address is worth a line in the log; the processor copies it all the same.
  for (const G4AddressState* state : {&in, &out}) {
    if (const char* fault = G4CheckAddressState(state)) IcdLogError(fault);
  }
  for (int32_t y = 0; y < from.Height(); ++y) {
    for (int32_t x = 0; x < from.Width(); ++x) {
      const uint64_t read =
          G4GetSurfaceAddress(static_cast<uint32_t>(from.left + x), static_cast<uint32_t>(from.top + y), in);
      const uint64_t write =
          G4GetSurfaceAddress(static_cast<uint32_t>(to.left + x), static_cast<uint32_t>(to.top + y), out);
      if (convertsColours) {
        ConvertColour(sourceBase + read, *sourceLayout, sourceBytes, destinationBase + write, *destinationLayout,
                      destinationBytes);
      } else {
        G4ConvertPixel(sourceBase + read, sourceBytes, destinationBase + write, destinationBytes);
      }
    }
  }
  return true;
}

}  // namespace zrv::gl
