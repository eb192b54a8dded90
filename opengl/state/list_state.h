// The display-list state of a context.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "common/flags.h"
#include "opengl/base/allocation.h"

namespace zrv::gl {

struct DisplayList;
struct ListNamespace;
struct SubBlock;

enum class CallCacheMode { kIdle, kCounting, kRecording, kReplaying };

struct CallListCacheEntry {
  GLuint name = 0;
  const DisplayList* list = nullptr;
};

// A frame that calls the same lists in the same order as the one before it needs no look-ups.
struct CallListCache {
  CallCacheMode callCacheMode = CallCacheMode::kCounting;
  OwnedArray<CallListCacheEntry> callCacheRecording;
  size_t callCacheCount = 0;
  size_t callCacheCursor = 0;
  uint32_t edition = 0;  // of the name space, when the recording began
};

// In the order in which they run.
enum OptimizerPass : uint32_t {
  DL_OPT_HOIST = 0x1,
  DL_OPT_COMPACT = 0x2,
  DL_OPT_JOIN = 0x4,
  DL_OPT_INDEX = 0x8,
  DL_OPT_MERGE = 0x10,
  DL_OPT_CULL_TREE = 0x20,
  DL_OPT_CULL_BRANCH = 0x40,
  DL_OPT_CULL_BOXES = 0x80,
  DL_OPT_VIDEO_BUFFERS = 0x100,
};
using OptimizerPasses = Flags<OptimizerPass>;

struct OptimizerSettings {
  OptimizerPasses optPassMask;
  uint32_t optSmallNodeVertices = 0;  // nodes with fewer vertices are recorded as commands by the layer
  bool factorsNormals = false;
  bool offersVetchReplay = false;
};

// What the last box or branch record found out about the geometry that follows it.
struct CullState {
  bool cullActive = false;
  bool sectionInside = false;    // a branch found all of its section inside, so the boxes in it need no test
  uint32_t cullPartialBits = 0;  // the planes that some of the volume is beyond
  uint32_t cullOutsideBits = 0;  // the planes that all of it is beyond
};

struct ListState {
  ListNamespace* listNamespace = nullptr;
  DisplayList* compilingList = nullptr;
  GLenum listMode = 0;  // as last given to glNewList
  GLuint listBase = 0;
  int listNesting = 0;
  CallListCache cache;
  OptimizerSettings optimizer;
  CullState cull;
  bool usesVertexBuffers = false;  // some node has been given one

  // Kept for the second-generation layer.
  OwnedArray<uint32_t> listScratchArray;
  Owned<SubBlock> listVideoBlock;  // A block of its own, made with the lists, which only their release reads.
};

}  // namespace zrv::gl
