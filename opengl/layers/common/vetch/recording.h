// The immediate-mode recorder's state of a context: its recordings of a frame's calls, as packets in video memory and
// one compare word a call, the cursors that recording and replay move through them, and the frame's counts.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cfloat>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/state/block_list.h"

namespace zrv::gl {

struct DispatchTable;

// Words of the compare stream that stand for no call. No call's word takes one of these values (see hash.h).
inline constexpr uint32_t kVetchMarkerNextRecording = 0x13131313;  // The stream goes on in the next recording.
inline constexpr uint32_t kVetchMarkerGroup = 0xEAEAEAEA;          // A replay group ends; its pointer is the group.
inline constexpr uint32_t kVetchMarkerEnd = 0xEBEBEBEB;            // A glEnd merged with the glBegin that follows.
inline constexpr uint32_t kVetchMarkerInvalid = 0xDEADBEAF;        // Nothing was recorded behind this.
inline constexpr uint32_t kVetchEndWord = 0x927;                   // The word of a glEnd.

inline constexpr uint32_t kVetchMinFrameWords = 0x20000;
inline constexpr uint32_t kVetchSideBufferBytes = 0xFFFC;
// Below this a recording could not hold one glBegin's reservation: the recorder stays off.
inline constexpr uint32_t kVetchMinBufferWords = 0x1000;
inline constexpr uint32_t kVetchMaxBufferWords = 0x7FFFFF;
inline constexpr uint32_t kVetchNoPosition = UINT32_MAX;

// What the layer's break does: end the recorder for the frame, pause it, or only issue what it has matched.
inline constexpr int kVetchBreakEnd = 0;
inline constexpr int kVetchBreakPause = 1;
inline constexpr int kVetchBreakIssue = 3;

enum class VetchState : uint32_t { kIdle = 0, kRecord = 1, kReplay = 2 };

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

  uint32_t CopyWords() const { return copy.size / 4; }
  uint32_t* CopyWord(uint32_t offset) const { return reinterpret_cast<uint32_t*>(copy.cpuAddress) + offset; }
  uint32_t CardAddress(uint32_t offset) const { return copy.gpuAddress + 4 * offset; }
};

struct VetchShared {
  void* handle = nullptr;      // The section's handle.
  uint32_t* budget = nullptr;  // The words held by the recordings of every context of every process.
};

// The state of the second generation's primitive that VETCH frames.
struct VetchPrimitive {
  GLenum mode = GL_POINTS;
  uint32_t vertices = 0;                       // Since glBegin, in this recording.
  uint32_t beginCompare = kVetchNoPosition;    // Where the open glBegin's word lies.
  uint32_t beginCopy = kVetchNoPosition;       // Copy offset of the opening packet's header (the prefix block's).
  uint32_t lastEndCompare = kVetchNoPosition;  // The last glEnd's word, for merging.
  GLenum lastEndType = GL_POINTS;
  bool prefixed = false;  // The primitive has the twelve-word prefix block before its opening packet.
};

struct VetchContextState {
  VetchState state = VetchState::kIdle;
  VetchState previousState = VetchState::kIdle;
  bool enabled = false;
  bool active = false;

  // Cursors into the current recording.
  uint32_t compareCursor = 0;
  uint32_t copyWrite = 0;
  uint32_t copyIssued = 0;
  uint32_t copyLimit = 0;
  uint32_t groupStart = 0;
  bool groupStartClean = true;  // The group's unissued part begins between primitives, so it may be left out whole.
  bool groupsAllowed = true;
  uint32_t lastIssuedCompare = 0;
  // The faces of the material changes matched since the last issue, by value: ambient, diffuse, specular, emission and
  // shininess; 0 for none.
  std::array<uint32_t, 5> pendingMaterialFaces{};

  VetchPrimitive primitive;
  // The last resynchronisation inside a primitive: the opening word's address in the copy, and where it went on.
  const uint32_t* lastMatchBegin = nullptr;
  uint32_t lastMatchResume = 0;

  VetchRecording* firstRecording = nullptr;
  VetchRecording* currentRecording = nullptr;
  BlockList blockList;

  // The frame's counts, in words.
  uint32_t wordsThisFrame = 0;
  uint32_t wordsLastFrame = 0;
  uint32_t minFrameWords = kVetchMinFrameWords;
  const uint32_t* flushStart = nullptr;
  uint32_t clipHintCount = 0;
  uint64_t wordsRecorded = 0;
  uint64_t wordsIssued = 0;
  uint64_t extraWords = 0;
  uint32_t frameCount = 0;
  uint32_t missCount = 0;
  uint64_t skippedWords = 0;
  uint32_t groupThreshold = 0;

  VetchShared shared;
  uint32_t beginEntryOffset = 0;
  uint32_t callListEntryOffset = 0;
  bool callListHook = false;
  void (*plainCallList)(GLuint) = nullptr;  // The immediate glCallList that the hook stands in for.
  OwnedArray<std::byte> sideBuffer;
  std::byte* sideFill = nullptr;

  // This context's own two tables: what replays and what records. Empty until the recorder starts.
  OwnedArray<DispatchTable> tables;
  bool tablesFilled = false;

  VetchRecording& Current() const { return *currentRecording; }
};

}  // namespace zrv::gl
