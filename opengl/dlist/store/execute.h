// Running display lists. Records go to the context's immediate table, never through the current one.
#pragma once

#include "opengl/core/objects/shared_lock.h"
#include "opengl/dlist/store/record.h"

namespace zrv::gl {

struct GlContext;

// Every call from the application runs inside one of these, which keeps the lists of the name space from changing.
class [[nodiscard]] ListExecution {
 public:
  explicit ListExecution(GlContext& ctx);

 private:
  ReaderLock lock_;
};

// A name without a list does nothing.
void DlExecuteList(GlContext& ctx, GLuint name);
void DlExecuteCallLists(GlContext& ctx, GLsizei n, GLenum type, const void* lists);

// Hands the whole list to the layer's ReplayListBlockVetch, which counts the nesting itself.
void DlCallListThroughLayer(GlContext& ctx, GLuint name);

// Answers the record to go on with.
const ListRecord* DlExecuteRecord(GlContext& ctx, const ListRecord& record);

// The size of one name in an array for glCallLists; 0 for a type that it does not take.
size_t DlListNameBytes(GLenum type);

}  // namespace zrv::gl
