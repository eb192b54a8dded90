#include "opengl/layers/g2/surface/tiled_copy.h"

#include <windows.h>

#include <array>
#include <utility>

#include "common/numeric.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kBufferBytes = 0x10000;
constexpr int kAcquireAttempts = 100;

constexpr int32_t kTileColumns = 32;
constexpr int32_t kTileRows = 16;
constexpr uint32_t kTileBytes = 2048;
constexpr int32_t kGroupColumns = 4;
constexpr int32_t kBandRows = 4;

// Where a column and a row of a tile lie in it.
constexpr std::array<uint32_t, kTileColumns> kColumnOffsets{0,   4,   16,  20,  256, 260, 272, 276, 64,  68,  80,
                                                            84,  320, 324, 336, 340, 128, 132, 144, 148, 384, 388,
                                                            400, 404, 192, 196, 208, 212, 448, 452, 464, 468};
constexpr std::array<uint32_t, kTileRows> kRowOffsets{0,    8,    32,   40,   512,  520,  544,  552,
                                                      1024, 1032, 1056, 1064, 1536, 1544, 1568, 1576};

// The registers of the copy, beside the blit's. The sub-word offsets are the points of the register copy.
constexpr Register kSubWordOffsets = register_copy::kPoints;  // Of the source, then of the destination.
constexpr Register kCopySize = register_copy::kSize;
constexpr Register kSourceStep = blit::kSource + 1;  // The pitch words.
constexpr Register kDestinationStep = blit::kDestination + 1;
constexpr uint32_t kStepBytes = 512;
constexpr uint32_t kOnePixel = CopyPoint::Encode(1, 1);
constexpr int32_t kPixelBytes = 4;
constexpr uint32_t kUnitBytes = 16;  // The sub-word offsets count pixels within one.

constexpr uint32_t kPixelPieceWords = PacketWords(2) + 3 * PacketWords(1);
constexpr uint32_t kRunPieceWords = 3 * PacketWords(1);
constexpr uint32_t kClearOffsetsWords = PacketWords(2);
constexpr uint32_t kSetUpWords = 5 * PacketWords(1) + PacketWords(2) + PacketWords(1);

uint32_t SubWordOffset(uint32_t address) {
  return CopyPoint::Encode(static_cast<int32_t>(address % kUnitBytes) / kPixelBytes, 0);
}

// The rows of a band lie one after another in a tile: a band of whole tile rows is one line of the copy, and a group
// of columns is one line of each band, the bands kStepBytes apart.
uint32_t WholeTileRowsSize(uint32_t rows) { return CopyPoint::Encode(static_cast<int32_t>(rows) * kTileColumns, 1); }
uint32_t ColumnGroupSize(uint32_t rows) {
  return CopyPoint::Encode(kGroupColumns * kBandRows, static_cast<int32_t>(rows) / kBandRows);
}

bool CanCopy(const SurfaceCopyRequest& request) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const auto tiled32 = [](const SurfaceDescription& surface) {
    return surface.format == kSurfaceArgb8888 && (surface.tiling & kMacroTiled) != 0 &&
           surface.address % kTileBytes == 0;
  };
  return tiled32(source) && tiled32(destination) && source.pitchBytes % 32 == 0 && destination.pitchBytes % 16 == 0;
}

// The pieces go into command buffers of the copy's own, each begun with the engine's set-up, and each submitted when
// the next piece does not fit.
class PieceStream {
 public:
  PieceStream(Drawable& drawable, const SurfaceCopyRequest& request) : drawable_(drawable), request_(request) {}

  bool Ok() const { return ok_; }

  void PixelPiece(uint32_t source, uint32_t destination) {
    if (!Room(kPixelPieceWords)) return;
    PacketWriter out(write_);
    const uint32_t sourceOffset = SubWordOffset(source), destinationOffset = SubWordOffset(destination);
    out.Write(kSubWordOffsets, sourceOffset, destinationOffset);
    offsetsClear_ = sourceOffset == 0 && destinationOffset == 0;
    out.Write(blit::kSource, source);
    out.Write(blit::kDestination, destination);
    out.Write(kCopySize, kOnePixel);
  }

  // The engine keeps the sub-word offsets of the last pixel piece, which would move a run that starts at a 16-byte
  // unit of its own.
  void RunPiece(uint32_t source, uint32_t destination, uint32_t size) {
    if (!Room(kRunPieceWords + kClearOffsetsWords)) return;
    PacketWriter out(write_);
    if (!std::exchange(offsetsClear_, true)) out.Write(kSubWordOffsets, 0u, 0u);
    out.Write(blit::kSource, source);
    out.Write(blit::kDestination, destination);
    out.Write(kCopySize, size);
  }

  bool Finish() {
    if (ok_ && write_ != nullptr) Submit();
    return ok_;
  }

 private:
  bool Room(uint32_t words) {
    if (!ok_) return false;
    if (write_ != nullptr && static_cast<uint32_t>(end_ - write_) >= words) return true;
    if (write_ != nullptr) Submit();
    return ok_ && Acquire();
  }

  // A driver that has no buffer free is asked again, but not for ever.
  bool Acquire() {
    KifDevice& device = *drawable_.device;
    for (int attempt = 0; attempt < kAcquireAttempts; ++attempt) {
      buffer_ = {.bytes = kBufferBytes};
      const QbxStatus status = KifAcquireCommandBuffer(device, buffer_);
      if (status == KIF_STATUS_OK) {
        write_ = buffer_.cpuAddress.Get();
        end_ = write_ + buffer_.bytes / sizeof(uint32_t);
        WriteSetUp();
        return true;
      }
      if (status != KIF_STATUS_RETRY) break;
      Sleep(drawable_.settings.retryInterval);
    }
    write_ = nullptr;
    return ok_ = false;
  }

  void WriteSetUp() {
    const SurfaceDescription& destination = request_.destination;
    PacketWriter out(write_);
    if (destination.hasWriteMask) out.Write(blit::kWriteMask, destination.writeMask);
    out.Write(blit_control::kRegister, blit_control::kCopy | blit_control::DataType::Encode(BlitDataType::k32Bit) |
                                           blit_control::Unmasked::Encode(!destination.hasWriteMask));
    out.Write(blit::kSourceTiling, 0u);
    out.Write(blit::kDestinationTiling, 0u);
    out.Write(kSubWordOffsets, 0u, 0u);
    offsetsClear_ = true;
    out.Write(kSourceStep, kStepBytes);
    out.Write(kDestinationStep, kStepBytes);
  }

  // A copy into the screen is not to be clipped to the window or moved with it.
  void Submit() {
    KifDevice& device = *drawable_.device;
    const SurfaceDescription& destination = request_.destination;
    SubmissionRecord record = SubmissionOf(buffer_, write_);
    if (destination.frontBuffer && device.HasCap(QbxCapsRecord::kGuardsPrimarySurface)) {
      record.flags |= SubmissionRecord::kWritesPrimary;
    }
    const bool unbinds = destination.screenAddressed && drawable_.window != nullptr;
    if (unbinds) KifUnbindWindow(device);
    const QbxStatus status = KifSubmitWithRecovery(device, drawable_, record);
    if (unbinds) KifBindWindow(device, drawable_.window);
    write_ = end_ = nullptr;
    ok_ = ok_ && status == KIF_STATUS_OK;
  }

  Drawable& drawable_;
  const SurfaceCopyRequest& request_;
  SubmissionRecord buffer_;
  uint32_t* write_ = nullptr;
  uint32_t* end_ = nullptr;
  bool ok_ = true;
  bool offsetsClear_ = true;  // The engine's sub-word offsets are both 0.
};

// Source positions; the destination lies `offset` away.
class TiledCopy {
 public:
  TiledCopy(PieceStream& pieces, const SurfaceCopyRequest& request)
      : pieces_(pieces),
        source_(request.source),
        destination_(request.destination),
        dx_(request.destination.rect.left - request.source.rect.left),
        dy_(request.destination.rect.top - request.source.rect.top) {}

  void Pixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = left; x < right; ++x) pieces_.PixelPiece(SourceAt(x, y), DestinationAt(x, y));
    }
  }

  // Rows in bands of whole groups of four, each within one tile row; in each band the whole tile columns go at once
  // and the partial ones four columns at a time.
  void Bands(const Rect& rect) {
    const int32_t bandsTop = AlignUp(rect.top, kBandRows), bandsBottom = AlignDown(rect.bottom, kBandRows);
    if (bandsTop >= bandsBottom) return Pixels(rect.left, rect.top, rect.right, rect.bottom);
    Pixels(rect.left, rect.top, rect.right, bandsTop);
    for (int32_t top = bandsTop; top < bandsBottom;) {
      const int32_t bottom = std::min(AlignDown(top, kTileRows) + kTileRows, bandsBottom);
      Band(rect, top, bottom);
      top = bottom;
    }
    Pixels(rect.left, bandsBottom, rect.right, rect.bottom);
  }

 private:
  uint32_t SourceAt(int32_t x, int32_t y) const {
    return source_.address + G2TiledPixelOffset(source_.pitchPixels, x, y);
  }
  uint32_t DestinationAt(int32_t x, int32_t y) const {
    return destination_.address + G2TiledPixelOffset(destination_.pitchPixels, x + dx_, y + dy_);
  }

  void Group(int32_t x, int32_t top, uint32_t rows) {
    const int32_t tile = AlignDown(x, kTileColumns);
    const uint32_t offset = kColumnOffsets[x - tile];
    pieces_.RunPiece(SourceAt(tile, top) + offset, DestinationAt(tile, top) + offset, ColumnGroupSize(rows));
  }

  void Band(const Rect& rect, int32_t top, int32_t bottom) {
    const auto rows = static_cast<uint32_t>(bottom - top);
    const int32_t groupsLeft = AlignUp(rect.left, kGroupColumns), groupsRight = AlignDown(rect.right, kGroupColumns);
    if (groupsLeft >= groupsRight) return Pixels(rect.left, top, rect.right, bottom);
    const int32_t tilesLeft = AlignUp(rect.left, kTileColumns), tilesRight = AlignDown(rect.right, kTileColumns);
    const bool crossesTiles = tilesLeft <= tilesRight;
    const int32_t leftEnd = crossesTiles ? tilesLeft : groupsRight;
    for (int32_t x = leftEnd - kGroupColumns; x >= groupsLeft; x -= kGroupColumns) Group(x, top, rows);
    if (crossesTiles) {
      for (int32_t x = tilesLeft; x < tilesRight; x += kTileColumns) {
        pieces_.RunPiece(SourceAt(x, top), DestinationAt(x, top), WholeTileRowsSize(rows));
      }
      for (int32_t x = tilesRight; x < groupsRight; x += kGroupColumns) Group(x, top, rows);
    }
    Pixels(rect.left, top, groupsLeft, bottom);
    Pixels(groupsRight, top, rect.right, bottom);
  }

  PieceStream& pieces_;
  const SurfaceDescription& source_;
  const SurfaceDescription& destination_;
  const int32_t dx_;
  const int32_t dy_;
};

}  // namespace

uint32_t G2TiledPixelOffset(int32_t pitchPixels, int32_t x, int32_t y) {
  const auto column = static_cast<uint32_t>(x), row = static_cast<uint32_t>(y);
  const uint32_t tilesPerRow = static_cast<uint32_t>(pitchPixels) >> 5 & 0xFF;
  uint32_t tile = tilesPerRow * (row >> 4 & 0x7F) + (column >> 5 & 0x3F);
  // Tiles above one another lie in different banks.
  if (tilesPerRow % 2 == 0) tile ^= row >> 4 & 1;
  return kTileBytes * tile + kColumnOffsets[column & 31] + kRowOffsets[row & 15];
}

bool G2CopyTiledSurface(Drawable& drawable, const SurfaceCopyRequest& request) {
  if (!CanCopy(request)) return false;
  const Rect& from = request.source.rect;
  const Rect& to = request.destination.rect;
  const int32_t dx = to.left - from.left, dy = to.top - from.top;
  const bool samePhase = dx % kTileColumns == 0 && dy % kTileRows == 0;
  const bool oddShift = dx % 2 != 0 || dy % 2 != 0;
  if (!samePhase && !oddShift) return false;

  const HardwareLock lock;
  if (!lock) return false;
  PieceStream pieces(drawable, request);
  TiledCopy copy(pieces, request);
  samePhase ? copy.Bands(from) : copy.Pixels(from.left, from.top, from.right, from.bottom);
  return pieces.Finish();
}

}  // namespace zrv::gl
