// The immediate-mode recorder's state of a context: its recordings of a frame's calls, as packets in video memory and
// one compare word a call, the cursors that recording and replay move through them, and the frame's counts.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/layers/common/layer_state.h"

namespace zrv::gl {

struct BlockList;
struct DispatchTable;
struct VetchRecording;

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
  // Makes the block list's head, a block of its own so that only the code that allocates from it reads its record;
  // where it could not be had, its pointer is null and the recorder stays off.
  VetchContextState();
  ~VetchContextState();
  VetchContextState(const VetchContextState&) = delete;
  VetchContextState& operator=(const VetchContextState&) = delete;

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
  Owned<BlockList> blockList;  // Its chunks point back at it, so it stays where it is.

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

// Inline, as every call that the recorder compares reaches it.
inline VetchContextState& Vetch(const GlContext& ctx) { return *Hw(ctx).vetch; }

}  // namespace zrv::gl
