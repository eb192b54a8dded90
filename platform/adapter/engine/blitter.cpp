/*
 * Carries out the 2D work that packets and register writes ask for: fills, copies between surfaces
 * and uploads of pixels. The constructor ties each operation to a packet code or to the register
 * whose writing starts it. An operation takes its target from the registers, cuts its box to the
 * visible part, gathers the pixels in host memory and passes them to Store, which applies the
 * write mask and writes row by row. Only an upload lasts over several calls, with its state in
 * upload_ until the last pixel is in.
 */
#include "platform/adapter/engine/blitter.h"

#include <array>
#include <cstring>
#include <utility>

#include "platform/adapter/engine/g3/tiling.h"

namespace sim {
namespace {

struct SurfaceRegisters {
  uint32_t address;
  uint32_t pitch;
  uint32_t tiling;
  uint32_t packed;  // All three in one word.
};

constexpr SurfaceRegisters kSource = {0x56B, 0x56C, 0x5C1, 0x50A};
constexpr SurfaceRegisters kTarget = {0x501, 0x502, 0x5C0, 0x50B};
constexpr uint32_t kUploadPosition = 0x50E;
constexpr uint32_t kUploadSize = 0x50F;
constexpr uint32_t kControl = 0x51B;
constexpr uint32_t kFillColour = 0x51F;
constexpr uint32_t kUploadClip = 0x590;  // Left, right, top, bottom; for the next upload only.
constexpr uint32_t kWriteMask = 0x5B3;
constexpr uint32_t kUploadData = 0x5F0;
// A copy given by registers: a point in each surface, x in the high half, and the size, whose writing starts it.
constexpr uint32_t kSourcePoint = 0x564;
constexpr uint32_t kTargetPoint = 0x565;
constexpr uint32_t kBlitSize = 0x566;
// Such a copy counts from the 16-byte unit that the surface's address lies in; its points carry the rest.
constexpr uint32_t kBlitUnitMask = 0xF;

constexpr uint32_t kFillCommand = 0x11;
constexpr uint32_t kCopyCommand = 0x1B;
constexpr uint32_t kScissorCommand = 0x1E;

// Of the control word.
constexpr uint32_t kUseScissor = 1u << 3;
constexpr uint32_t kIgnoreWriteMask = 1u << 30;
constexpr uint32_t kCopySource = 0xCC;
constexpr uint32_t kCopyPattern = 0xF0;

constexpr Box kEverywhere = {0, 0, 0x2000, 0x2000};

// Gives 0 for a type that the 2D engine does not know, which Target turns into a fault.
uint32_t BytesPerPixel(uint32_t dataType) {
  switch (dataType) {
    case 2:
    case 7:
    case 8:
    case 9: return 1;
    case 3:
    case 4:
    case 15: return 2;
    case 6: return 4;
    default: return 0;
  }
}

Surface ReadSurface(const Chip& chip, const SurfaceRegisters& registers, uint32_t bytesPerPixel) {
  const uint32_t tiling = chip.Stored(registers.tiling);
  Surface surface{chip.Stored(registers.address), chip.Stored(registers.pitch) & 0x3FFF, tiling & 3, bytesPerPixel};
  // The third generation's tiles are its own, and its third tiling bit makes the micro tiles square.
  if (chip.board().generation == Generation::kG3) {
    // Starts again from the stored word, because the mask above drops the third bit. If both micro
    // bits are set, the square one wins: 6 gives square micro tiles without macro tiles.
    surface.tiling = (tiling & 1 ? Surface::kMacroTiled : 0) | (tiling & 4   ? Surface::kSquareMicroTiled
                                                                : tiling & 2 ? Surface::kMicroTiled
                                                                             : 0);
    surface.placeOf = g3::PlaceOf;
  }
  return surface;
}

// Coordinates are 14 bits, with a sign.
int32_t LowHalf(uint32_t word) { return static_cast<int32_t>(word << 18) >> 18; }
int32_t HighHalf(uint32_t word) { return LowHalf(word >> 16); }

Box BoxAt(int32_t x, int32_t y, int32_t width, int32_t height) { return {x, y, x + width, y + height}; }

}  // namespace

Blitter::Blitter(Chip& chip, CommandProcessor& processor) : chip_(chip), scissor_(kEverywhere) {
  processor.OnCommand(kScissorCommand, 2, 2, std::bind_front(&Blitter::SetScissor, this));
  processor.OnCommand(kFillCommand, 2, 2, std::bind_front(&Blitter::Fill, this));
  processor.OnCommand(kCopyCommand, 3, 3, std::bind_front(&Blitter::Copy, this));

  for (const SurfaceRegisters& registers : {kSource, kTarget}) {
    // Unpacks the word into the separate registers, so that ReadSurface need not know which form
    // was written. 0x14000400 gives the address 0x100000, a pitch of 80 * 64 = 5120 bytes and no
    // tiling. The registers are captured by value, since the list that the loop runs over is gone
    // when the handler is called.
    chip.OnWrite(registers.packed, [&chip, registers](const RegisterWrite& write) {
      chip.Stored(registers.address) = write.value << 10;
      chip.Stored(registers.pitch) = (write.value >> 22 & 0xFF) * 64;
      chip.Stored(registers.tiling) = write.value >> 30;
    });
  }
  // The bottom edge is the last of the four, and its arrival marks the whole clip as given.
  chip.OnWrite(kUploadClip + 3, [this](const RegisterWrite&) { uploadClipGiven_ = true; });
  chip.OnWrite(kUploadSize, [this](const RegisterWrite&) { BeginUpload(); });
  chip.OnWrite(kUploadData, [this](const RegisterWrite& write) { ContinueUpload(write.value); });
  chip.OnWrite(kBlitSize, [this](const RegisterWrite&) { CopyByRegisters(); });
}

// An unfinished upload is dropped without a fault, but pixels that still arrive for it will fault
// in ContinueUpload.
void Blitter::Reset() {
  scissor_ = kEverywhere;
  uploadClipGiven_ = false;
  upload_.reset();
}

void Blitter::SetScissor(CommandProcessor::Dwords data) {
  // The second word holds the width and height less one, not a corner: 0x001F003F makes a scissor
  // of 64 by 32.
  scissor_ = BoxAt(LowHalf(data[0]), HighHalf(data[0]), LowHalf(data[1]) + 1, HighHalf(data[1]) + 1);
}

void Blitter::Fill(CommandProcessor::Dwords data) {
  const auto target = Target(kCopyPattern);
  // Here the second word is the right and bottom edge, both exclusive, where the copies give a
  // size.
  const Box box = Clip({LowHalf(data[0]), HighHalf(data[0]), LowHalf(data[1]), HighHalf(data[1])});
  if (!target || box.Empty()) return;

  std::vector<uint8_t> row(box.Width() * target->bytesPerPixel);
  const uint32_t colour = chip_.Stored(kFillColour);
  for (size_t at = 0; at < row.size(); at += target->bytesPerPixel)
    std::memcpy(&row[at], &colour, target->bytesPerPixel);
  // The row was built for the clipped box, so that box serves as the whole image too, and the
  // pitch of 0 repeats the row downwards.
  Store(*target, box, box, row, 0);
}

// Unlike the other packets, this one has x in the high halves. The whole source is read first, so it may overlap.
void Blitter::Copy(CommandProcessor::Dwords data) {
  const auto target = Target(kCopySource);
  // The offset from target to source is applied to the clipped box, so that clipping moves both
  // alike. With source x 100 and target x 10, a scissor that starts at 20 makes reading start at
  // 110.
  const int32_t dx = HighHalf(data[0]) - HighHalf(data[1]);
  const int32_t dy = LowHalf(data[0]) - LowHalf(data[1]);
  const Box box = Clip(BoxAt(HighHalf(data[1]), LowHalf(data[1]), HighHalf(data[2]), LowHalf(data[2])));
  if (!target || box.Empty()) return;
  if (box.left + dx < 0 || box.top + dy < 0) return chip_.Fault("a copy starts before its source surface");

  // The source is read with the target's pixel size, as a copy converts no formats.
  const Surface source = ReadSurface(chip_, kSource, target->bytesPerPixel);
  const size_t pitch = box.Width() * source.bytesPerPixel;
  std::vector<uint8_t> pixels(pitch * box.Height());
  for (int32_t row = 0; row < box.Height(); ++row) {
    if (!source.ReadRow(chip_, box.left + dx, box.top + dy + row, std::span(pixels).subspan(row * pitch, pitch)))
      return;
  }
  // Counted once all of the source has been read, even if Store then faults.
  ++packetCopies_;
  Store(*target, box, box, pixels, pitch);
}

void Blitter::CopyByRegisters() {
  auto target = Target(kCopySource);
  if (!target) return;
  const uint32_t from = chip_.Stored(kSourcePoint), to = chip_.Stored(kTargetPoint), size = chip_.Stored(kBlitSize);
  const Box box = Clip(BoxAt(HighHalf(to), LowHalf(to), HighHalf(size), LowHalf(size)));
  if (box.Empty()) return;
  const int32_t dx = HighHalf(from) - HighHalf(to), dy = LowHalf(from) - LowHalf(to);
  if (box.left + dx < 0 || box.top + dy < 0) return chip_.Fault("a copy starts before its source surface");

  Surface source = ReadSurface(chip_, kSource, target->bytesPerPixel);
  // Only the local surfaces are rounded down, not the registers. An address of 0x1008 becomes
  // 0x1000, and with four-byte pixels the point must have 2 more in x to make up for it.
  source.address &= ~kBlitUnitMask;
  target->address &= ~kBlitUnitMask;
  const size_t pitch = box.Width() * source.bytesPerPixel;
  std::vector<uint8_t> pixels(pitch * box.Height());
  for (int32_t row = 0; row < box.Height(); ++row) {
    if (!source.ReadRow(chip_, box.left + dx, box.top + dy + row, std::span(pixels).subspan(row * pitch, pitch)))
      return;
  }
  ++registerCopies_;
  // One row is one run of memory, which may go on past the pitch: copies between tiles are given so.
  Store(*target, box, box, pixels, pitch, box.Height() == 1);
}

void Blitter::BeginUpload() {
  // The fault does not stop the new upload, which takes the place of the unfinished one.
  if (std::exchange(upload_, std::nullopt)) chip_.Fault("an upload began before the last had all its pixels");
  const uint32_t position = chip_.Stored(kUploadPosition);
  const uint32_t size = chip_.Stored(kUploadSize);
  const Box box = BoxAt(LowHalf(position), HighHalf(position), LowHalf(size), HighHalf(size));

  const auto edge = [this](uint32_t i) { return LowHalf(chip_.Stored(kUploadClip + i)); };
  // Used up here even if no upload follows, so a clip cannot carry over to a later one.
  const bool ownClip = std::exchange(uploadClipGiven_, false);
  // An upload's own clip replaces the scissor. The registers hold left, right, top, bottom, while
  // a Box takes left, top, right, bottom, hence the order 0, 2, 1, 3.
  const Box visible = ownClip ? box.Intersect({edge(0), edge(2), edge(1), edge(3)}).Intersect(kEverywhere) : Clip(box);
  // An upload that is wholly clipped away is still kept, because its pixels will come all the same
  // and must be taken in.
  if (const auto target = Target(kCopySource); target && !box.Empty()) upload_ = {*target, box, visible, {}};
}

size_t Blitter::UploadBytes() const {
  const Box& box = upload_->box;
  return static_cast<size_t>(box.Width()) * upload_->target.bytesPerPixel * static_cast<size_t>(box.Height());
}

void Blitter::ContinueUpload(uint32_t dword) {
  if (!upload_) return chip_.Fault("pixels arrived for no upload");
  const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(dword), static_cast<uint8_t>(dword >> 8),
                                     static_cast<uint8_t>(dword >> 16), static_cast<uint8_t>(dword >> 24)};
  upload_->pixels.insert(upload_->pixels.end(), bytes.begin(), bytes.end());
  // Rows follow one another without padding, and only the end is filled up to a dword: 3 by 3
  // pixels of one byte take three dwords, whose last three bytes are ignored.
  if (upload_->pixels.size() < UploadBytes()) return;

  const size_t pitch = upload_->box.Width() * upload_->target.bytesPerPixel;
  Store(upload_->target, upload_->box, upload_->visible, upload_->pixels, pitch);
  upload_.reset();
}

std::optional<Surface> Blitter::Target(uint32_t rasterOperation) const {
  const uint32_t control = chip_.Stored(kControl);
  const uint32_t bytesPerPixel = BytesPerPixel(control >> 8 & 0xF);
  // Bits 8 to 11 of the control word give the pixel type and bits 16 to 23 the raster operation.
  if (bytesPerPixel != 0 && (control >> 16 & 0xFF) == rasterOperation)
    return ReadSurface(chip_, kTarget, bytesPerPixel);
  chip_.Fault("the 2D control word " + Hex(control) + " does not suit the operation");
  return std::nullopt;
}

Box Blitter::Clip(const Box& box) const {
  // The outer limit holds even without a scissor, so no negative coordinate gets through to Store.
  return box.Intersect(chip_.Stored(kControl) & kUseScissor ? scissor_.Intersect(kEverywhere) : kEverywhere);
}

void Blitter::Store(const Surface& target, const Box& box, const Box& visible, std::span<const uint8_t> pixels,
                    size_t pitch, bool oneRun) {
  if (visible.Empty()) return;
  const uint32_t bytesPerPixel = target.bytesPerPixel;
  // Checked before the first row, so an operation that is too wide writes nothing at all.
  if (!oneRun && visible.right * bytesPerPixel > target.pitch) {
    return chip_.Fault("a 2D operation passes the end of its row");
  }

  const uint32_t mask = chip_.Stored(kControl) & kIgnoreWriteMask ? ~0u : chip_.Stored(kWriteMask);
  std::vector<uint8_t> merged(visible.Width() * bytesPerPixel);
  for (int32_t y = visible.top; y < visible.bottom; ++y) {
    // Skips what was clipped off above and to the left, as `pixels` starts at the corner of `box`,
    // not of `visible`.
    auto row = pixels.subspan((y - box.top) * pitch + (visible.left - box.left) * bytesPerPixel, merged.size());
    if (mask != ~0u) {
      if (!target.ReadRow(chip_, visible.left, y, merged)) return;
      // Takes the bits that the mask sets from the new row and keeps the others, using the mask
      // byte that belongs to this byte of the pixel. Old 0x12, new 0x34 and mask 0xF0 give 0x32.
      // With 0x00FFFFFF and four-byte pixels, each fourth byte stays as it was.
      for (size_t i = 0; i < merged.size(); ++i) merged[i] ^= (merged[i] ^ row[i]) & mask >> i % bytesPerPixel * 8;
      row = merged;
    }
    // A failed row ends the operation, but the rows above it stay written.
    if (!target.WriteRow(chip_, visible.left, y, row)) return;
  }
}

}  // namespace sim
