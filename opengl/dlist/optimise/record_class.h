// What a record means to the optimiser.
#pragma once

#include <array>

#include "opengl/dlist/optimise/node.h"

namespace zrv::gl {

// Sorts opcodes into the few kinds that matter to the passes. The choice is made once per opcode
// at compile time and kept in a table, so that asking for a record's class costs one array access.
// The order of the enumerators carries meaning: normal, colour and texture coordinate must stay
// adjacent and in this order, because the test for node attributes is a range and AttributeRecords
// turns the distance from kNormal into an index.
enum class RecordClass : uint8_t {
  kOther,
  kBegin,
  kEnd,
  kVertex,   // of two or three components
  kVertex4,  // whose w the bounding volumes ignore
  kNormal,
  kColor,
  kTexCoord,
  kMaterial,
  kRectangle,
  kEvaluator,
  kCall,
  kTransform,  // may change a matrix
  kClipping,   // may change the clip planes, or what moves vertices
  kNode,
};

// The range tests include both ends and rely on the numbering of the opcodes: one inserted between
// two colours becomes a colour too. What no test names falls to kOther.
constexpr RecordClass ClassifyOpcode(ListOpcode opcode) {
  if (IsNodeOpcode(opcode)) return RecordClass::kNode;
  if (opcode >= DL_OP_COLOR3 && opcode <= DL_OP_COLOR4UB) return RecordClass::kColor;
  if (opcode >= DL_OP_TEX_COORD1 && opcode <= DL_OP_TEX_COORD4) return RecordClass::kTexCoord;
  if (opcode >= DL_OP_EVAL_COORD1 && opcode <= DL_OP_EVAL_POINT2) return RecordClass::kEvaluator;
  switch (opcode) {
    case DL_OP_BEGIN: return RecordClass::kBegin;
    case DL_OP_END: return RecordClass::kEnd;
    case DL_OP_VERTEX2:
    case DL_OP_VERTEX3: return RecordClass::kVertex;
    case DL_OP_VERTEX4: return RecordClass::kVertex4;
    case DL_OP_NORMAL3: return RecordClass::kNormal;
    case DL_OP_MATERIALF:
    case DL_OP_MATERIALI: return RecordClass::kMaterial;
    case DL_OP_RECT: return RecordClass::kRectangle;
    case DL_OP_CALL_LIST:
    case DL_OP_CALL_LISTS: return RecordClass::kCall;
    case DL_OP_FRUSTUM:
    case DL_OP_LOAD_IDENTITY:
    case DL_OP_LOAD_MATRIX:
    case DL_OP_MULT_MATRIX:
    case DL_OP_ORTHO:
    case DL_OP_POP_MATRIX:
    case DL_OP_ROTATE:
    case DL_OP_SCALE:
    case DL_OP_TRANSLATE:
    case DL_OP_LOAD_TRANSPOSE_MATRIX:
    case DL_OP_MULT_TRANSPOSE_MATRIX: return RecordClass::kTransform;
    case DL_OP_CLIP_PLANE:
    // Only the opcode is looked at, so enabling anything at all counts as clipping, whether or not
    // it is a clip plane.
    case DL_OP_ENABLE:
    case DL_OP_DISABLE:
    // glPopAttrib can bring back saved clip planes, enables and the viewport.
    case DL_OP_POP_ATTRIB:
    case DL_OP_VIEWPORT: return RecordClass::kClipping;
    default: return RecordClass::kOther;
  }
}

// Has an entry for each opcode framing, indexed by the opcode's value.
inline constexpr auto kRecordClasses = [] {
  std::array<RecordClass, std::size(kOpcodeFramings)> classes{};
  for (size_t i = 0; i < classes.size(); ++i) classes[i] = ClassifyOpcode(static_cast<ListOpcode>(i));
  return classes;
}();

// The opcode is not checked, so it must lie within the table.
inline RecordClass ClassOf(const ListRecord& record) { return kRecordClasses[record.Opcode()]; }

constexpr bool IsVertex(RecordClass kind) { return kind == RecordClass::kVertex || kind == RecordClass::kVertex4; }

// The attributes that a node can hold.
inline constexpr RecordClass kNodeAttributes[] = {RecordClass::kNormal, RecordClass::kColor, RecordClass::kTexCoord};
// kMaterial comes right behind the range and is thus no node attribute.
constexpr bool IsNodeAttribute(RecordClass kind) {
  return kind >= RecordClass::kNormal && kind <= RecordClass::kTexCoord;
}

// A record of each such attribute, or null.
class AttributeRecords {
 public:
  // The most that copies of all three come to.
  static constexpr size_t kLargestBytes = 3 * ListRecord::kWordBytes + sizeof(Vec3) + sizeof(Color) + sizeof(Vec4);

  const ListRecord*& operator[](RecordClass attribute) { return records_[IndexOf(attribute)]; }
  const ListRecord* operator[](RecordClass attribute) const { return records_[IndexOf(attribute)]; }

 private:
  // Takes node attributes only: kTexCoord is 7 and kNormal 5, which gives 2, while kVertex4 at 4
  // would wrap round to a huge index.
  static size_t IndexOf(RecordClass attribute) {
    return static_cast<size_t>(attribute) - static_cast<size_t>(RecordClass::kNormal);
  }

  // The braces make all entries null, which stands for no such record.
  std::array<const ListRecord*, std::size(kNodeAttributes)> records_{};
};

}  // namespace zrv::gl
