// What the fourth generation's draws keep between calls: the hardware vertex and how each attribute reaches it, the
// open primitive of immediate mode with the vertices it carries across a flush, the streams of array draws, and what
// validation chose for the software pipeline's emitters.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/layers/g4/draw/attribute_list.h"
#include "opengl/state/fixed_function_key.h"

namespace zrv::gl {

struct ArrayRecord;

// Reads `count` elements `stride` bytes apart and writes them at `destination`; answers the word after the last.
using G4FetchProc = uint32_t* (*)(uint32_t* destination, const std::byte* source, uint32_t count, uint32_t stride);

// One row of the array-format table.
struct G4ArrayFormat {
  G4FetchProc fetch = nullptr;
  uint32_t dataType = 0;
  uint32_t isSigned = 0;
  uint32_t words = 0;  // 32-bit words an element takes once fetched
};

// How one attribute of an array draw is fetched.
struct G4ArrayStream {
  G4AttributeEntry entry;
  const ArrayRecord* array = nullptr;  // Null for a current value sent once.
  const float* constant = nullptr;
  G4ArrayFormat format;
  uint32_t components = 0;
  bool fromObject = false;  // Read where it lies: the card reaches the buffer.
};

// A current value that an array draw copied into the data buffer. A later draw of the same buffer whose stream sends
// the same value fetches it from there, and its stream words keep their values.
struct G4SentConstant {
  uint32_t generation = 0;  // Of the data buffer that holds it; 0 before any.
  uint32_t address = 0;
  uint32_t components = 0;
  std::array<uint32_t, 4> words{};
};

// A current value that each immediate vertex carries.
struct G4CopySource {
  const float* value = nullptr;
  uint32_t words = 0;
};

// The kinds of primitive, as bits of G4DrawState::processorKinds. Filled faces are a kind of their own, for what
// changes only them.
inline constexpr uint32_t kG4PointKind = 1, kG4LineKind = 2, kG4PolygonKind = 4, kG4FilledFaceKind = 8;

struct G4DrawState {
  // The hardware vertex of immediate mode: its attributes after the position, and where each comes from.
  G4AttributeList layout;
  // The shininess input takes three: its two unused components and each face's shininess, read where they are kept.
  std::array<G4CopySource, kG4MostAttributes + 2> copies{};
  uint32_t copyCount = 0;
  Vec4 shininessInput{};

  // While an array draw goes through the immediate entries: its edge flags are those that it was checked for.
  bool drawingArrayElements = false;
  // The open primitive.
  uint32_t immediatePrimitive = 0;
  uint32_t immediateVertexCount = 0;
  uint32_t* primitiveStart = nullptr;  // Its first vertex in the data buffer.
  uint32_t* dataLimit = nullptr;       // Past this a vertex wraps; one more vertex still fits.
  bool pendingFirstVertex = false;
  OwnedArray<uint32_t> firstVertexCopy;
  OwnedArray<uint32_t> carryBuffer;

  // The streams of array draws, in the order of the attribute list.
  std::array<G4ArrayStream, kG4MostAttributes> arrayStreams{};
  uint32_t arrayStreamCount = 0;
  uint32_t copiedWords = 0;    // Per vertex, of the arrays that are copied.
  uint32_t constantWords = 0;  // Once per draw, of the current values.

  bool eyeSpaceNeeded = false;
  // The kinds of primitive that the processor draws under the state, which the card's registers cannot say.
  uint32_t processorKinds = 0;
  // The software pipeline's emitters.
  uint32_t emitFormatIndex = 0;
  // The programs of the fixed-function pipeline that the hardware draws with.
  uint32_t vertexProgramBlock = 0;
  uint32_t pixelProgramBlock = 0;
  // The state whose programs the library could not link: the processor draws it until the state changes.
  FixedFunctionStateKey unlinkedKey{};
  bool linkFailed = false;

  // The current values that the array draws have sent into the data buffer, by stream.
  std::array<G4SentConstant, kG4MostAttributes> sentConstants{};
};

}  // namespace zrv::gl
