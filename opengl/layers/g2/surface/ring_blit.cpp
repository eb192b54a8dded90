/*
 * Runs one command buffer through the direct ring, clipped to the window's rectangles, and stamps
 * it with the next timestamp. FormOf picks one of three ways to clip, WordsOf counts the words
 * that form takes, and WriteBody writes those same packets, so counting and writing must change
 * together. The engine is told of the new words only once the closing packets and the padding are
 * in place. The timestamp is read before the stamp and stored back after the hand-over, which
 * relies on the ring lock that the caller holds.
 */
#include "opengl/layers/g2/surface/ring_blit.h"

#include <ioaccess.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <span>

#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"
#include "opengl/state/device.h"

namespace zrv::gl {
namespace {

using namespace g2::ring;
using g2::kEngineWait;
using g2::kWindowClipControl;

constexpr uint32_t kSetUpWords = 3 * SingleRegisterWords(1);
constexpr uint32_t kRunWords = PacketWords(2);
constexpr uint32_t kPairWords = PacketWords(2);
constexpr uint32_t kScissorWords = PacketWords(2);

// A list without rectangles is taken as one empty rectangle, so that the buffer still runs (it may upload textures or
// draw off screen).
constexpr ClipRectangle kEmptyRectangle{0, 0, 0, 0};
// The span refers to the caller's list itself, not to a copy, so the list must not change before
// the packets are written.
std::span<const ClipRectangle> RectanglesOf(const ClipRectangle* list, uint32_t count) {
  return count == 0 || list == nullptr ? std::span(&kEmptyRectangle, 1) : std::span(list, count);
}

// A rectangle of the window, in the window's own coordinates.
struct Pair {
  uint32_t corner;
  uint32_t size;
};
// Both words hold the vertical part in the upper half, and the size is stored less one. With the
// origin at (100, 50), a rectangle from (110, 70) to (150, 100) gives the corner 20 << 16 | 10 and
// the size 29 << 16 | 39.
Pair PairOf(const ClipRectangle& rectangle, const DirectRingRequest& request) {
  const int32_t left = std::max(rectangle.left - request.originX, 0);
  const int32_t top = std::max(rectangle.top - request.originY, 0);
  // At least one pixel: a width of 0 would be stored as -1 and fill the height's half too. The
  // empty rectangle therefore covers one pixel.
  const int32_t width = std::max(rectangle.right - rectangle.left, 1);
  const int32_t height = std::max(rectangle.bottom - rectangle.top, 1);
  return {static_cast<uint32_t>(top) << 16 | static_cast<uint32_t>(left),
          static_cast<uint32_t>(height - 1) << 16 | static_cast<uint32_t>(width - 1)};
}

enum class Form { kUnclipped, kClipList, kScissored };

Form FormOf(const DirectRing& ring, const DirectRingRequest& request) {
  // A negative count means no clipping at all, whereas 0 still clips, to the empty rectangle.
  if (ring.clipCount < 0) return Form::kUnclipped;
  return ring.clipCount > 1 && (request.flags & kUsesSecondClipList) ? Form::kClipList : Form::kScissored;
}

// Follows the loop in WriteClipList. With three to a group, 7 rectangles make two groups and a
// single one, while 5 make two groups, the second filled up by repetition.
uint32_t ClipListWords(size_t rectangles) {
  const size_t groups = rectangles / kWindowClipPairs + (rectangles % kWindowClipPairs > 1 ? 1 : 0);
  const size_t single = rectangles % kWindowClipPairs == 1 ? 1 : 0;
  return static_cast<uint32_t>(groups * (kWindowClipPairs * kPairWords + kRunWords) +
                               single * (SingleRegisterWords(1) + kPairWords + kRunWords));
}

uint32_t WordsOf(Form form, std::span<const ClipRectangle> rectangles, const DirectRingRequest& request) {
  uint32_t words = SingleRegisterWords(1) + kScissorWords + PacketWords(2);  // The closing words.
  if (request.flags & kStampWhenRead) words += PacketWords(1) + PacketWords(2);
  switch (form) {
    case Form::kUnclipped: return words + SingleRegisterWords(1) + kScissorWords + kSetUpWords + kRunWords;
    case Form::kClipList: return words + SingleRegisterWords(1) + kSetUpWords + ClipListWords(rectangles.size());
    case Form::kScissored:
      return words + static_cast<uint32_t>(rectangles.size()) * (kScissorWords + kPairWords + kRunWords);
  }
  return words;
}

void WriteSetUp(PacketWriter& out) {
  out.Write(kReg05C5, kReg05C5Value);
  out.Write(kReg057D, 0u);
  out.Write(kEngineWait, kEngineWaitValue);
}

void WriteRun(PacketWriter& out, const DirectRingRequest& request) {
  out.Write(kIndirectBuffer, request.gpuAddress, request.dwords);
}

// Each group of three rectangles clips one run of the buffer; a short group repeats its last rectangle.
void WriteClipList(PacketWriter& out, std::span<const ClipRectangle> rectangles, const DirectRingRequest& request) {
  size_t at = 0;
  // Needs two rectangles to go on, so a lone last one falls through to the cheaper form below.
  for (; at + 1 < rectangles.size(); at += kWindowClipPairs) {
    for (uint32_t k = 0; k < kWindowClipPairs; ++k) {
      const Pair pair = PairOf(rectangles[std::min(at + k, rectangles.size() - 1)], request);
      out.Write(Register{kWindowClip.index + 2 * k}, pair.corner, pair.size);
    }
    WriteRun(out, request);
  }
  if (at < rectangles.size()) {
    const Pair pair = PairOf(rectangles[at], request);
    // The other two pairs may still hold the rectangles of the group before, so they are switched
    // off.
    out.Write(kWindowClipControl, kClipToFirstRectangle);
    out.Write(kWindowClip, pair.corner, pair.size);
    WriteRun(out, request);
  }
}

void WriteBody(PacketWriter& out, Form form, std::span<const ClipRectangle> rectangles,
               const DirectRingRequest& request) {
  switch (form) {
    case Form::kUnclipped:
      out.Write(kWindowClipControl, 0u);
      out.Command(kScissor, 0u, kWholeScreen);
      WriteSetUp(out);
      WriteRun(out, request);
      return;
    case Form::kClipList:
      out.Write(kWindowClipControl, kClipToThreeRectangles);
      WriteSetUp(out);
      WriteClipList(out, rectangles, request);
      return;
    case Form::kScissored:
      for (const ClipRectangle& rectangle : rectangles) {
        const Pair pair = PairOf(rectangle, request);
        out.Command(kScissor, pair.corner, pair.size);
        out.Write(kWindowClip, pair.corner, pair.size);
        WriteRun(out, request);
      }
      return;
  }
}

}  // namespace

QbxStatus G2MemoryBlitCallback(KifDevice& device, DirectRingRequest& request) {
  DirectRing& ring = device.ring;
  const Form form = FormOf(ring, request);
  const std::span<const ClipRectangle> rectangles =
      form == Form::kClipList ? RectanglesOf(ring.secondClipRects, ring.secondClipCount)
                              : RectanglesOf(ring.clipRects, static_cast<uint32_t>(std::max(ring.clipCount, 0)));
  // The mask is also the most filler the padding can add: with a mask of 15, an end 5 words past a
  // boundary takes 11.
  const uint32_t words = WordsOf(form, rectangles, request) + ring.alignmentMask;
  uint32_t* start = KifReserveDirectRingSpace(device, words);
  if (start == nullptr) return KIF_STATUS_NO_DIRECT_RING;

  uint32_t* position = start;
  PacketWriter out(position);
  WriteBody(out, form, rectangles, request);
  // A plain load and a later store are enough to count up, since the lock keeps other submitters
  // out in between.
  const Timestamp timestamp = std::atomic_ref(ring.lockPage->lastTimestamp).load() + 1;
  const auto low = static_cast<uint32_t>(timestamp);
  const auto high = static_cast<uint32_t>(timestamp >> 32);
  out.Write(kCompletedTimestamp, low, high);
  if (request.flags & kStampWhenRead) {
    out.Command(kWaitForIdle, 0u);
    out.Write(kReadTimestamp, low, high);
  }
  // Clipping is opened up again so that this window's last rectangle does not bind whatever the
  // ring runs next.
  out.Write(kWindowClipControl, 0u);
  out.Command(kScissor, 0u, kWholeScreen);
  while ((position - ring.base) & ring.alignmentMask) out.Put(kFillerWord);

  const auto offset = static_cast<uint32_t>(position - ring.base);
  // The offset counts words from the ring's base and includes the filler. It is published after
  // the packets are written, because the engine may start reading as soon as the register changes.
  std::atomic_ref(ring.lockPage->writeOffset).store(offset);
  WRITE_REGISTER_ULONG(&ring.control->writePointer, offset);
  // Stored last, so that a number seen here belongs to a submission already handed over.
  std::atomic_ref(ring.lockPage->lastTimestamp).store(timestamp);
  request.timestamp = timestamp;
  return KIF_STATUS_OK;
}

}  // namespace zrv::gl
