// The third generation's part of the immediate-mode recorder's state: the open primitive of a recording, its block of
// vertices in the command array and the staging buffer they wait in, the merge candidate, and replay's own positions.
// The recordings, cursors and counts that every layer shares are the core's (common/vetch/recording.h).
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

// Words of the compare stream with a meaning of their own beside the core's markers.
inline constexpr uint32_t kG3VetchWordEnd = 0x0000092B;           // A glEnd.
inline constexpr uint32_t kG3VetchNoAttributePatch = 0x0815DEAD;  // The primitive has no constants to patch.
inline constexpr uint32_t kG3VetchModeChanged = 0x80000000;       // On a mode word: not merged with the one before.
inline constexpr uint32_t kG3VetchListKey = 0x08888888;           // A glCallList word: the name XOR this, ...
inline constexpr uint32_t kG3VetchListNameMask = 0x3FFFFFFF;      // ... in these bits,
inline constexpr uint32_t kG3VetchListFlagMask = 0xC0000000;      // and the list's stipple flags in these.

// The attributes of a recorded vertex, and of the calls made since glBegin.
namespace vetch_layout {
inline constexpr uint32_t kPosition2 = 0x01;
inline constexpr uint32_t kPosition3 = 0x02;
inline constexpr uint32_t kPosition4 = 0x04;
inline constexpr uint32_t kColor3 = 0x08;
inline constexpr uint32_t kColor4 = 0x10;
inline constexpr uint32_t kNormal = 0x20;
inline constexpr uint32_t kTexCoord2 = 0x40;
inline constexpr uint32_t kTexCoord3 = 0x80;
inline constexpr uint32_t kTexCoord4 = 0x100;
inline constexpr uint32_t kPositions = kPosition2 | kPosition3 | kPosition4;
inline constexpr uint32_t kColors = kColor3 | kColor4;
inline constexpr uint32_t kTexCoords = kTexCoord2 | kTexCoord3 | kTexCoord4;
}  // namespace vetch_layout

// The format word of a recorded block: its vertex size and layout, and the attributes it holds once as constants.
namespace vetch_format {
inline constexpr uint32_t kVertexWordsMask = 0xF;
inline constexpr uint32_t kLayoutShift = 4;
inline constexpr uint32_t kLayoutMask = 0x1FF0;
inline constexpr uint32_t kConstantNormal = 0x40000;
inline constexpr uint32_t kConstantColor = 0x20000;
inline constexpr uint32_t kConstantTexCoord = 0x200000;
inline constexpr uint32_t kConstantWordsShift = 22;
inline constexpr uint32_t kConstantWordsMask = 0xF;
}  // namespace vetch_format

inline constexpr uint32_t kG3VetchStagingBytes = 0xFFFC;
inline constexpr uint32_t kG3VetchMaxBlockVertices = 0xFFFD;
inline constexpr uint32_t kG3VetchMaxBlockDataWords = 0x3FFF;
inline constexpr uint32_t kG3VetchNone = UINT32_MAX;

struct G3VetchState {
  uint32_t frame = kG3VetchNone;  // the core's frame count when these fields were last started
  // The open primitive: the compare position of its mode word (kG3VetchNone outside one) and its GL mode.
  uint32_t openPrimitive = kG3VetchNone;
  GLenum primitiveMode = GL_POINTS;
  // Replay: the last glBegin whose recorded constants were rewritten with the current values, and the last
  // resynchronisation inside a primitive (where it went, and where it came from).
  uint32_t patchedBegin = kG3VetchNone;
  // What that glBegin wrote over its constants (normal, colour, first unit's coordinates), for the blocks of the same
  // primitive that a full recording carried into the next ones.
  bool beginPatched = false;
  std::array<float, 11> beginConstants{};
  // The chain of recordings (its first) in which a glBegin's constants were rewritten, or a primitive was ended before
  // its recording ended it. Its blocks or the values in force no longer follow what was recorded, so every compared
  // glBegin of it checks its constants against the current values, in every frame.
  const void* patchedChain = nullptr;
  uint32_t resyncTarget = kG3VetchNone;
  uint32_t resyncSource = kG3VetchNone;

  // Recording: the open block of the primitive. Offsets are words of the recording's command array.
  bool blockOpen = false;        // From the primitive's first vertex to its glEnd.
  uint32_t primitiveLayout = 0;  // vetch_layout bits of the block's vertices, fixed at its first vertex
  uint32_t attributesSet = 0;    // vetch_layout bits of the attribute calls since glBegin
  uint32_t vertexSize = 0;       // words a vertex; 0 until the first
  uint32_t vertexCount = 0;      // vertices in the open block
  uint32_t primitiveStart = 0;   // where the block's header begins
  uint32_t typeWord = 0;         // where its draw's type word lies
  uint32_t dataHeader = 0;       // where the no-op header over its constants and vertices lies
  uint32_t vertexDataPos = 0;    // where its vertices go when the block closes; until then they wait in the
                                 // core's side buffer
  // A line loop split into strips: its first vertex, which closes it at glEnd.
  std::array<uint32_t, 16> loopFirst{};
  bool loopFirstSaved = false;

  // The primitive recorded before: its mode (-1 none), the compare position of its end word (kG3VetchNone when it may
  // not be merged), and its type word and data header.
  int32_t lastMode = -1;
  uint32_t lastEnd = kG3VetchNone;
  uint32_t prevTypeWord = 0;
  uint32_t prevDataHeader = 0;
};

}  // namespace zrv::gl
