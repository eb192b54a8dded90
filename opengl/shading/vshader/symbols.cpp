/*
 * Creates vertex shader symbols and copies them between lists. New ids come from one counter in
 * the shared table, so an id means the same symbol in every list, and idToIndex maps it to its
 * record. MakeRoom must succeed before Append, which checks nothing. Copies share the original's
 * value storage without owning it, so the list that holds the original has to outlive their use.
 */
#include "opengl/shading/vshader/symbols.h"

#include <algorithm>
#include <limits>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/component_types.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/variant_array.h"

namespace zrv::gl {
namespace {

constexpr size_t kGrowth = 64;
constexpr uint32_t kLargestGroup = kSoftwareShaderLimits.locals;

struct IdRange {
  GLuint first;
  GLuint last;
};
constexpr IdRange kOutputCodes[] = {{PROG_OUTPUT_POINT_SIZE, PROG_OUTPUT_BACK_COLOR1},
                                    {GL_OUTPUT_VERTEX_EXT, GL_OUTPUT_FOG_EXT}};

// A result is named by an id or by an output code, so no id may be one. Applications reach an array's elements by
// adding to its first id, so a run never straddles the codes either.
GLuint FirstIdOfRun(GLuint next, uint32_t count) {
  for (const IdRange& codes : kOutputCodes) {
    // If a range of codes were 100 to 104, a run of 4 from 98 would move to 105, while a run of 2
    // would stay, since it ends at 99.
    if (next <= codes.last && next + count > codes.first) next = codes.last + 1;
  }
  return next;
}

bool MakeRoom(VsSymbolList& list, size_t more, GLuint highestId) {
  // The map is indexed by the id itself, so id 100 with a map of 64 entries resizes it to 164.
  return list.records.Reserve(AlignUp(list.count + more, kGrowth)) &&
         (highestId < list.idToIndex.size() || list.idToIndex.Resize(highestId + kGrowth));
}

void Append(VsSymbolList& list, const VsSymbol& symbol) {
  if (symbol.id != 0) list.idToIndex[symbol.id] = list.count;
  list.records[list.count++] = symbol;
}

// The first symbol owns the values of them all, and a group of variants' arrays.
bool AddGroup(VsSymbolList& list, const VsSymbolType& type, GLuint firstId, uint32_t groupSize, bool withArrays) {
  const uint32_t count = std::max(groupSize, 1u);
  const size_t floats = std::max<size_t>(ComponentCountOf(type.dataType), kMaxComponents);
  OwnedArray<float> storage;
  OwnedArray<VariantArray> arrays;
  // Whatever can fail comes before the first Append, so a list never holds part of a group.
  if (!MakeRoom(list, count, firstId + count - 1) || !storage.Allocate(count * floats) ||
      (withArrays && !arrays.Allocate(count)))
    return false;

  float* const values = storage.Release();
  VariantArray* const variantArrays = arrays.Release();
  for (uint32_t i = 0; i < count; ++i) {
    VsSymbol symbol;
    static_cast<VsSymbolType&>(symbol) = type;
    symbol.id = firstId + i;
    // For three symbols from id 50, groupFirstId runs 0, 50, 50 and groupRemaining 3, 2, 1.
    symbol.groupFirstId = i == 0 ? 0 : firstId;
    symbol.groupRemaining = groupSize - i;
    symbol.value = values + i * floats;
    symbol.ownsValue = i == 0;
    if (variantArrays) {
      symbol.array = &variantArrays[i];
      symbol.array->variantId = symbol.id;
      symbol.array->currentValue = symbol.value;
    }
    Append(list, symbol);
  }
  return true;
}

}  // namespace

VsSymbolList::~VsSymbolList() {
  for (const VsSymbol& symbol : All()) {
    IcdFree(symbol.layerData);
    // Other elements point into the owner's blocks and imported copies share them, so only the
    // owner frees them.
    if (!symbol.ownsValue) continue;
    IcdFree(symbol.value);
    IcdFree(symbol.array);
  }
}

bool ProgInitSymbolList(VsSymbolList& list, const VsSymbolType& placeholder) {
  return AddGroup(list, placeholder, 0, 0, false);
}

GLuint ProgAddSymbol(GlContext& ctx, VsSymbolList& list, const VsSymbolType& type, uint32_t groupSize) {
  GLuint& nextId = ctx.vertexShader->vsTable->nextSymbolId;
  const uint32_t count = std::max(groupSize, 1u);
  if (count > kLargestGroup || !RangeFits(nextId, count, std::numeric_limits<GLuint>::max())) return 0;

  const GLuint firstId = FirstIdOfRun(nextId, count);
  if (!AddGroup(list, type, firstId, groupSize, type.storage == GL_VARIANT_EXT)) return 0;
  nextId = firstId + count;
  return firstId;
}

uint32_t ProgImportSymbol(VsSymbolList& list, std::span<const VsSymbol> symbols) {
  // The last id is taken as the highest, so the span must be non-empty with ascending ids, as a
  // group is.
  if (!MakeRoom(list, symbols.size(), symbols.back().id)) return 0;
  const uint32_t first = list.count;
  for (VsSymbol copy : symbols) {
    copy.ownsValue = false;
    copy.array = nullptr;
    Append(list, copy);
  }
  return first;
}

}  // namespace zrv::gl
