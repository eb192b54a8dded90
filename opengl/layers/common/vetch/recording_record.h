// One recording of the immediate-mode recorder: a run of a frame's calls, as packets in video memory and one compare
// word a call, with the boxes of its replay groups. Only the recorder's own code reads it.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/layers/common/vetch/recording.h"
#include "opengl/state/block_list.h"

namespace zrv::gl {

// The unit of culling in replay: the box of the object coordinates recorded in it.
struct VetchGroupRecord {
  float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX, zmin = FLT_MAX, zmax = -FLT_MAX;
  uint32_t copyEnd = 0;  // Word offset in the copy where the call that the marker replaced began.
  uint32_t word = 0;     // The compare word that the group's marker stands for.

  void Widen(float x, float y, float z) {
    xmin = x < xmin ? x : xmin, xmax = x > xmax ? x : xmax;
    ymin = y < ymin ? y : ymin, ymax = y > ymax ? y : ymax;
    zmin = z < zmin ? z : zmin, zmax = z > zmax ? z : zmax;
  }
};

// Positions in a recording are indices, so that its arrays may be shrunk or moved once it is closed.
struct VetchRecording {
  VetchRecording* next = nullptr;
  OwnedArray<uint32_t> compare;  // One word a call.
  // Entry k: the copy offset in words where call k begins; for a group marker, the index of its group instead.
  OwnedArray<uint32_t> pointers;
  OwnedArray<VetchGroupRecord> groups;
  SubBlock copy;             // The packets; local video memory if it can be had.
  uint32_t compareUsed = 0;  // Words written, the closing marker included.
  uint32_t groupsUsed = 0;   // Closed groups; the one being filled follows them.
  // A primitive that a split carried over begins the recording: where its opening word lies, or kVetchNoPosition.
  uint32_t carriedBegin = kVetchNoPosition;
  // When that primitive is a line loop that went on as strips: the loop's first vertex, in the words of its blocks'
  // vertices, which closes it.
  bool carriesLoop = false;
  std::array<uint32_t, 16> carriedLoopFirst{};

  uint32_t CopyWords() const { return copy.size / 4; }
  uint32_t* CopyWord(uint32_t offset) const { return reinterpret_cast<uint32_t*>(copy.cpuAddress) + offset; }
  uint32_t CardAddress(uint32_t offset) const { return copy.gpuAddress + 4 * offset; }
};

}  // namespace zrv::gl
