/*
 * Links the process's context handle records through their own nextInProcess fields, newest first;
 * a record must be unlisted before its memory goes away.
 */
#include "opengl/services/contexts.h"

#include "opengl/base/linked_list.h"

namespace zrv::gl {
namespace {

constinit ContextHandleRecord* firstHandle = nullptr;

}  // namespace

ContextHandleRecord* IcdFirstContextHandle() { return firstHandle; }

void IcdListContextHandle(ContextHandleRecord& handle) {
  PushFront(firstHandle, handle, &ContextHandleRecord::nextInProcess);
}

void IcdUnlistContextHandle(ContextHandleRecord& handle) {
  Unlink(firstHandle, handle, &ContextHandleRecord::nextInProcess);
}

}  // namespace zrv::gl
