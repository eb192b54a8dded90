// Looking ahead through one glBegin ... glEnd, to see what can be made of it.
#pragma once

#include <optional>

#include "opengl/dlist/optimise/record_class.h"

namespace zrv::gl {

// The colours or the materials, when they all come before the first of several vertices and may as well come before
// the glBegin.
std::optional<RecordClass> HoistableClassOf(RecordIterator begin);

// A group of a valid mode that holds only vertices, all of one kind and all with the same kinds of attribute.
struct UniformGroup {
  GLenum mode = 0;
  uint32_t vertexCount = 0;
  VertexLayout layout;
  AttributeRecords lastAttributes;
  bool hasOneNormal = false;  // all vertices have the same
  RecordIterator end;         // its glEnd
};

std::optional<UniformGroup> UniformGroupAt(RecordIterator begin);

}  // namespace zrv::gl
