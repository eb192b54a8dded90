// Vertex and fragment program objects: the table that a share group keeps, and each context's place in it.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "common/fixed_text.h"
#include "opengl/base/allocation.h"

namespace zrv::gl {

struct FragmentProgramRecord;

// From the index of a program parameter to the invariant that holds its value; 0 where there is none.
using SymbolIdMap = OwnedArray<GLuint>;

inline GLuint ProgGetMappedSymbol(const SymbolIdMap& map, GLuint index) { return index < map.size() ? map[index] : 0; }

[[nodiscard]] inline bool ProgSetMappedSymbol(SymbolIdMap& map, GLuint index, GLuint id) {
  if (!map.Reserve(size_t{index} + 1)) return false;
  map[index] = id;
  return true;
}

// A vertex program runs as a vertex shader of its own.
struct VertexProgramRecord {
  GLuint shaderName = 0;

  // Of the text that is loaded.
  int32_t instructionCount = 0;
  int32_t temporaryCount = 0;
  int32_t parameterCount = 0;
  int32_t attributeCount = 0;
  bool positionInvariant = false;

  SymbolIdMap localParameterMap;  // outlives reloads
};

// Owns its text and its record, which is the one of its target.
struct ProgramObjectEntry {
  GLuint name = 0;
  GLenum target = 0;
  GLenum format = 0;
  GLsizei length = -1;
  char* text = nullptr;  // from IcdAlloc
  VertexProgramRecord* vertexRecord = nullptr;
  FragmentProgramRecord* fragmentRecord = nullptr;
};

// The entries that every table starts with. They have no name.
inline constexpr uint32_t kDefaultVertexProgram = 0;
inline constexpr uint32_t kDefaultFragmentProgram = 1;
inline constexpr uint32_t kFallbackFragmentProgram = 2;  // runs in place of a program that is not valid
inline constexpr uint32_t kBuiltInProgramCount = 3;

struct ProgramObjectTable {
  std::span<ProgramObjectEntry> InUse() const { return entries.Span().first(entryCount); }

  GLuint nextName = 1;
  uint32_t entryCount = 0;
  OwnedArray<ProgramObjectEntry> entries;  // deleting one moves the later ones down
  uint32_t refCount = 1;
  uint32_t contextSlotCount = 1;
};

// What glGetProgramivARB reports for one target.
struct ProgramLimits {
  int32_t instructions;
  int32_t nativeInstructions;
  int32_t temporaries;
  int32_t nativeTemporaries;
  int32_t parameters;
  int32_t nativeParameters;
  int32_t attributes;
  int32_t nativeAttributes;
  int32_t addressRegisters;
  int32_t nativeAddressRegisters;
  int32_t localParameters;
  int32_t envParameters;
  int32_t aluInstructions;
  int32_t texInstructions;
  int32_t texIndirections;
  int32_t nativeAluInstructions;
  int32_t nativeTexInstructions;
  int32_t nativeTexIndirections;
};

struct ProgramState {
  static constexpr int32_t kNoError = -1;
  static constexpr int32_t kUnlimited = 65535;

  ProgramObjectEntry& VertexEntry() const { return table->entries[currentVertexProgram]; }
  ProgramObjectEntry& FragmentEntry() const { return table->entries[currentFragmentProgram]; }
  VertexProgramRecord& VertexProgram() const { return *VertexEntry().vertexRecord; }

  ProgramObjectTable* table = nullptr;
  uint32_t contextSlot = 0;  // this context's index into a fragment program's compiled forms
  uint32_t currentVertexProgram = kDefaultVertexProgram;
  uint32_t currentFragmentProgram = kDefaultFragmentProgram;

  SymbolIdMap envParameterMap;  // of the vertex target

  // A layer's SetVertexProgramNativeLimits and SetFragmentProgramLimits replace these.
  ProgramLimits vertexLimits{kUnlimited, kUnlimited, kUnlimited, kUnlimited, kUnlimited, kUnlimited, 32, 32, 1,
                             1,          kUnlimited, kUnlimited, 0,          0,          0,          0,  0,  0};
  ProgramLimits fragmentLimits{24, 24, 16, 16, 24, 24, 10, 10, 0, 0, 24, 24, 48, 24, 4, 48, 24, 4};

  // Of the last glProgramStringARB.
  int32_t ProgramErrorPosition = kNoError;
  FixedText<1024> ProgramErrorString;
};

}  // namespace zrv::gl
