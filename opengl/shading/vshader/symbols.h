// The symbols of vertex shaders, and the lists that hold them: one for each shader and one for the global symbols.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <span>

#include "common/flags.h"
#include "opengl/base/allocation.h"

namespace zrv::gl {

enum class DirtyBitA : uint32_t;

struct GlContext;
struct VariantArray;

// The keys of built-in parameters that have no enumerant of their own. Any other key is the parameter's enumerant.
enum VsBindingKey : uint32_t {
  VS_BIND_VERTEX,
  VS_BIND_NORMAL,
  VS_BIND_TEXCOORD,
  VS_BIND_COLOR,
  VS_BIND_FRONT_AMBIENT,  // then diffuse, specular and emission
  VS_BIND_BACK_AMBIENT = 8,
  VS_BIND_FRONT_SHININESS = 12,
  VS_BIND_BACK_SHININESS,
  VS_BIND_SECONDARY_COLOR,
  VS_BIND_FOG_COORD,
  VS_BIND_WEIGHT,
  VS_BIND_EYE_PLANE = 18,  // + coordinate
  VS_BIND_OBJECT_PLANE = 22,
};

constexpr uint32_t ComponentCountOf(GLenum dataType) {
  return dataType == GL_SCALAR_EXT ? 1 : dataType == GL_VECTOR_EXT ? 4 : dataType == GL_MATRIX_EXT ? 16 : 0;
}

struct VsSymbolType {
  bool IsLocal() const { return storage == GL_LOCAL_EXT || storage == GL_LOCAL_CONSTANT_EXT; }

  GLenum dataType = GL_VECTOR_EXT;
  GLenum storage = GL_LOCAL_EXT;
  GLenum range = GL_FULL_RANGE_EXT;
};

struct VsSymbol : VsSymbolType {
  std::span<float> Value() const { return {value, ComponentCountOf(dataType)}; }
  bool IsBoundTo(uint32_t key) const { return valueLocked && storage != GL_LOCAL_CONSTANT_EXT && bindingKey == key; }

  GLuint id = 0;

  // The symbols of an array lie side by side in every list that holds one of them.
  GLuint groupFirstId = 0;      // 0 in the first
  uint32_t groupRemaining = 0;  // from this one to the end

  float* value = nullptr;  // never fewer than four floats; copies of a symbol share them
  bool ownsValue = false;
  bool valueLocked = false;  // bound to a built-in parameter, or a local constant that has been set

  uint32_t bindingKey = 0;
  uint32_t bindingIndex = 0;  // light, texture unit or clip plane
  Flags<DirtyBitA> bindingDirtyMask;
  uint32_t stateBindingWord = 0;  // the ParameterBindingWord of a vertex program's state parameter, else 0

  VariantArray* array = nullptr;  // a variant's in the global list; the first of its group owns the group's

  // Written by the compile.
  bool usedByCompiled = false;
  uint32_t inputSlot = 0;     // the interpreter's place for a variant
  void* layerData = nullptr;  // from IcdAlloc; released with the list
};

// Record 0 is a placeholder with id 0, so that index 0 stands for a symbol that is not in the list.
// Adding a symbol may move the records.
struct VsSymbolList {
  VsSymbolList() = default;
  ~VsSymbolList();

  std::span<VsSymbol> All() const { return {records.data(), count}; }
  VsSymbol& operator[](uint32_t index) const { return records[index]; }
  VsSymbol* Find(GLuint id) const;

  uint32_t count = 0;
  OwnedArray<VsSymbol> records;
  OwnedArray<uint32_t> idToIndex;
};

inline uint32_t ProgLookupSymbolIndex(const VsSymbolList& list, GLuint id) {
  return id < list.idToIndex.size() ? list.idToIndex[id] : 0;
}

inline VsSymbol* VsSymbolList::Find(GLuint id) const {
  const uint32_t index = ProgLookupSymbolIndex(*this, id);
  return index != 0 ? &records[index] : nullptr;
}

// The index of the first element of the array that the record belongs to; its own for a symbol made alone.
inline uint32_t GroupStartOf(const VsSymbolList& list, uint32_t index) {
  const GLuint firstId = list[index].groupFirstId;
  return firstId != 0 ? ProgLookupSymbolIndex(list, firstId) : index;
}

// Those below change nothing when they run out of memory.

// Gives an empty list its placeholder.
[[nodiscard]] bool ProgInitSymbolList(VsSymbolList& list, const VsSymbolType& placeholder);

// Adds a zeroed array of `groupSize` symbols, or one alone for 0. Answers the first id, or 0.
[[nodiscard]] GLuint ProgAddSymbol(GlContext& ctx, VsSymbolList& list, const VsSymbolType& type, uint32_t groupSize);

// Appends copies of symbols of another list, under the same ids. Answers the index of the first copy, or 0.
[[nodiscard]] uint32_t ProgImportSymbol(VsSymbolList& list, std::span<const VsSymbol> symbols);

}  // namespace zrv::gl
