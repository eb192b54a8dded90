/*
 * Splits a transfer into lines, and each line into runs of physically contiguous memory, which
 * become the engine's descriptors. The same walk over the runs serves first to test that a
 * transfer fits and then to list its runs, so the two cannot disagree on where a run ends. Writing
 * the descriptors relies on those runs being in line order. The processor's copy shares only the
 * walk over the lines.
 */
#include "kernel/miniport/mm/descriptor_list.h"

#include <ntddk.h>

#include <algorithm>

namespace zrv::mini::mm {
namespace {

// Calls visit(line number, length) until it answers false.
template <typename Visit>
bool ForEachLine(const TransferShape& shape, Visit visit) {
  // With 2500 bytes and a line width of 1000 the lengths are 1000, 1000 and 500. The width must
  // not be 0, or `left` would never shrink; a byte count of 0 visits nothing.
  for (uint32_t line = 0, left = shape.byteCount; left != 0; ++line) {
    const uint32_t length = std::min(left, shape.lineWidth);
    if (!visit(size_t{line}, length)) return false;
    left -= length;
  }
  return true;
}

// Calls take(run) for each, and stops with false at one that is too many or out of reach.
template <typename Take>
bool ForEachRun(const TransferShape& shape, Take take) {
  uint32_t count = 0;
  return ForEachLine(shape, [&](size_t line, uint32_t left) {
    for (uint8_t* at = shape.memory + line * shape.memoryPitch; left != 0;) {
      // Pages that adjoin in virtual memory may lie apart physically, so a run stops at the page's
      // end: 0x300 bytes from page offset 0xF00 give runs of 0x100 and 0x200.
      const uint32_t length = shape.contiguous ? left : std::min(left, PAGE_SIZE - BYTE_OFFSET(at));
      const PHYSICAL_ADDRESS physical = MmGetPhysicalAddress(at);
      if (physical.QuadPart == 0 || physical.HighPart != 0) return false;
      if (length > Descriptor::kMaxLength || ++count > kMaxDescriptors) return false;
      take(PhysicalRun{physical.LowPart, length});
      at += length;
      left -= length;
    }
    return true;
  });
}

}  // namespace

bool FitsDescriptorList(const TransferShape& shape) {
  return ForEachRun(shape, [](PhysicalRun) {});
}

std::span<PhysicalRun> ListPhysicalRuns(const TransferShape& shape, PhysicalRun* runs) {
  PhysicalRun* end = runs;
  ForEachRun(shape, [&](PhysicalRun run) { *end++ = run; });
  return {runs, end};
}

void WriteDescriptors(const TransferShape& shape, std::span<const PhysicalRun> runs, uint32_t videoBase,
                      Descriptor* descriptors) {
  uint32_t lineStart = videoBase + shape.videoOffset;
  uint32_t intoLine = 0;
  for (const PhysicalRun& run : runs) {
    *descriptors++ = {.firstAddress = shape.vipDirection ? run.address : lineStart + intoLine,
                      .memoryAddress = run.address,
                      .command = run.length | shape.vipDirection | (&run == &runs.back() ? Descriptor::kLast : 0)};
    intoLine += run.length;
    // A run never crosses a line, as ForEachRun starts afresh at each one, so the sum meets the
    // width exactly.
    if (intoLine == shape.lineWidth) {
      lineStart += shape.videoPitch;
      intoLine = 0;
    }
  }
}

void CopyLines(const TransferShape& shape, const uint8_t* video) {
  ForEachLine(shape, [&](size_t line, uint32_t length) {
    std::copy_n(video + shape.videoOffset + line * shape.videoPitch, length, shape.memory + line * shape.memoryPitch);
    return true;
  });
}

}  // namespace zrv::mini::mm
