/*
 * Scans forward from a glBegin record without changing the list, and answers nothing as soon as a
 * record breaks the pattern it looks for. One scan finds colours or materials that can move ahead
 * of the group, the other finds groups whose vertices all share one layout. The second collects
 * attribute records until a vertex claims them, so attributes left over at the glEnd make the
 * group unfit.
 */
#include "opengl/dlist/optimise/group.h"

#include <cstring>

namespace zrv::gl {
namespace {

NodeColor ColorKindOf(const ListRecord* color) {
  if (!color) return NodeColor::kNone;
  if (color->Opcode() == DL_OP_COLOR4UB) return NodeColor::kBytes;
  return color->Opcode() == DL_OP_COLOR3 ? NodeColor::kRgb : NodeColor::kRgba;
}

VertexLayout LayoutOf(const ListRecord& vertex, const AttributeRecords& attributes) {
  const ListRecord* texCoord = attributes[RecordClass::kTexCoord];
  // The number of texture coordinates comes from the payload size: 8 bytes make 2.
  return VertexLayout::Of(vertex.Opcode() == DL_OP_VERTEX4, attributes[RecordClass::kNormal] != nullptr,
                          ColorKindOf(attributes[RecordClass::kColor]),
                          texCoord ? texCoord->PayloadBytes() / sizeof(float) : 0);
}

// Gathers the records of a group, one vertex after the other.
class UniformityCheck {
 public:
  bool AddAttribute(RecordClass attribute, const ListRecord& record) {
    ++waitingCount_;
    // A second attribute of the same class before one vertex fails the check.
    return std::exchange(waiting_[attribute], &record) == nullptr;
  }

  bool AddVertex(UniformGroup& group, const ListRecord& vertex) {
    const VertexLayout layout = LayoutOf(vertex, waiting_);
    const ListRecord* normal = waiting_[RecordClass::kNormal];
    if (group.vertexCount++ == 0) {
      group.layout = layout;
      group.hasOneNormal = normal != nullptr;
      vertexOpcode_ = vertex.Opcode();
    } else if (layout != group.layout || vertex.Opcode() != vertexOpcode_) {
      return false;
    } else if (group.hasOneNormal) {
      group.hasOneNormal =
          std::memcmp(normal->Payload(), group.lastAttributes[RecordClass::kNormal]->Payload(), sizeof(Vec3)) == 0;
    }
    // Nothing carries over: a vertex that relies on an earlier colour or normal has a different
    // layout and ends the group.
    group.lastAttributes = std::exchange(waiting_, {});
    waitingCount_ = 0;
    return true;
  }

  bool IsComplete() const { return waitingCount_ == 0; }

 private:
  AttributeRecords waiting_;  // since the last vertex
  int waitingCount_ = 0;
  ListOpcode vertexOpcode_ = DL_OP_NOP;
};

}  // namespace

// Colour, colour, vertex, vertex gives kColor. Colour and then material gives nothing, as does a
// single vertex, or another colour behind the first vertex.
std::optional<RecordClass> HoistableClassOf(RecordIterator record) {
  std::optional<RecordClass> hoistable;
  size_t vertices = 0;
  while (++record != RecordIterator()) {
    const RecordClass kind = ClassOf(*record);
    if (kind == RecordClass::kEnd) return vertices > 1 ? hoistable : std::nullopt;
    if (kind == RecordClass::kBegin) return std::nullopt;

    if (IsVertex(kind)) {
      if (!hoistable) return std::nullopt;
      ++vertices;
    } else if (vertices > 0) {
      if (kind == hoistable) return std::nullopt;
    } else if (kind == RecordClass::kColor || kind == RecordClass::kMaterial) {
      if (hoistable.value_or(kind) != kind) return std::nullopt;
      hoistable = kind;
    } else if (!IsNodeAttribute(kind)) {
      return std::nullopt;  // It may give a vertex or a colour, and so must not be overtaken.
    }
  }
  // The list ended before the glEnd.
  return std::nullopt;
}

std::optional<UniformGroup> UniformGroupAt(RecordIterator record) {
  UniformGroup group;
  group.mode = record->As<GLenum>();
  if (group.mode > GL_POLYGON) return std::nullopt;

  for (UniformityCheck check; ++record != RecordIterator();) {
    const RecordClass kind = ClassOf(*record);
    // An empty group passes as well, with vertexCount 0 and a default layout.
    if (kind == RecordClass::kEnd && check.IsComplete()) {
      group.end = record;
      return group;
    }
    const bool fits =
        IsVertex(kind) ? check.AddVertex(group, *record) : IsNodeAttribute(kind) && check.AddAttribute(kind, *record);
    if (!fits) break;
  }
  return std::nullopt;
}

}  // namespace zrv::gl
