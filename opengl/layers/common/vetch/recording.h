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

// The attributes whose matched calls replay holds back, by their index in heldAttributes.
inline constexpr size_t kVetchHeldColor = 0;
inline constexpr size_t kVetchHeldNormal = 1;
inline constexpr size_t kVetchHeldTexCoord = 2;

enum class VetchState : uint32_t { kIdle = 0, kRecord = 1, kReplay = 2 };

// Where the compare cursor points while no recording is current: a word that no call's word equals.
inline constexpr uint32_t kVetchNoRecordingWords[1] = {kVetchMarkerInvalid};

// The compare cursor: the word of the current recording's compare array that recording writes next or replay reads
// next. It is kept as that word's address, so that a compared call reads and steps it without reaching the recording;
// the rest of the recorder reads and sets its position, the word's index in the array. The core points it into each
// recording that it makes current and again whenever it moves that recording's array, so it never outlives the array.
class VetchCompareCursor {
 public:
  // The word at the cursor; the same and a step past it; the step alone.
  uint32_t Peek() const { return *at_; }
  uint32_t Take() { return *at_++; }
  void Step() { ++at_; }
  // The address of the word before the cursor, the one that the last call took.
  const uint32_t* Last() const { return at_ - 1; }

  operator uint32_t() const { return static_cast<uint32_t>(at_ - start_); }
  VetchCompareCursor& operator=(uint32_t position) {
    at_ = start_ + position;
    return *this;
  }
  VetchCompareCursor& operator+=(uint32_t words) {
    at_ += words;
    return *this;
  }
  VetchCompareCursor& operator-=(uint32_t words) {
    at_ -= words;
    return *this;
  }
  uint32_t operator++(int) {
    const uint32_t position = *this;
    Step();
    return position;
  }

  // The same position in another array; without one, the word that nothing matches.
  void Rebase(const uint32_t* start) {
    const uint32_t position = start != nullptr ? static_cast<uint32_t>(*this) : 0;
    start_ = start != nullptr ? start : kVetchNoRecordingWords;
    at_ = start_ + position;
  }

 private:
  const uint32_t* start_ = kVetchNoRecordingWords;
  const uint32_t* at_ = kVetchNoRecordingWords;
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
  VetchCompareCursor compareCursor;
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
  // The compare words of the last colour, normal and first-unit coordinate calls that replay matched, whose values
  // the context's current ones do not hold yet: the layer takes them from the recorded packets when the replay
  // breaks or anything else reads the current values. Null for none.
  std::array<const uint32_t*, 3> heldAttributes{};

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
