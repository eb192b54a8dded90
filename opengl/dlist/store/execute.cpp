/*
 * Replays display lists. An application call opens a ListExecution, which holds the reader lock,
 * and DlExecuteList then walks the blocks of the list and passes each record to the executor for
 * its opcode. The executor answers the record to go on with. Records that call lists come back
 * into DlExecuteList, and the nesting count in the context limits how deep that goes.
 */
#include "opengl/dlist/store/execute.h"

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/dlist/optimise/cull_run.h"
#include "opengl/dlist/optimise/node.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/call_cache.h"
#include "opengl/dlist/store/client_data.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/dlist/store/payload.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/list_state.h"
#include "opengl/state/matrix.h"

namespace zrv::gl {
namespace {

// Records that are more than a call of their command.

void DlExecCallList(GlContext& ctx, const ListRecord& record) { DlExecuteList(ctx, record.As<GLuint>()); }

void DlExecCallLists(GlContext& ctx, const ListRecord& record) {
  PayloadReader payload(record.Payload());
  const auto n = payload.Read<GLsizei>();
  const auto type = payload.Read<GLenum>();
  DlExecuteCallLists(ctx, n, type, payload.Read<const void*>());
}

void DlExecRect(GlContext& ctx, const ListRecord& record) {
  const auto& [first, second] = record.As<std::array<Vec2, 2>>();
  ctx.immediate->glRectfv(first.data(), second.data());
}

// The priorities follow the names directly: with n = 3, names fill words 0 to 2 and priorities
// words 3 to 5.
void DlExecPrioritizeTextures(GlContext& ctx, const ListRecord& record) {
  PayloadReader payload(record.Payload());
  const auto n = payload.Read<GLsizei>();
  const auto* names = payload.Read<const GLuint*>();
  ctx.immediate->glPrioritizeTextures(n, names, reinterpret_cast<const GLclampf*>(names + n));
}

// The error is raised when the record runs, so each replay of the list raises it again.
void DlExecError(GlContext&, const ListRecord& record) { IcdSetGlError(record.As<GLenum>()); }

void DlExecNothing(GlContext&, const ListRecord&) {}

// The executors, one for each kind of row in the opcode list.

template <auto kCommand>
const ListRecord* RunCommand(GlContext& ctx, const ListRecord& record) {
  const ListRecord* next = record.Next();
  CallWithPayload(ctx.immediate->*kCommand, record.Payload());
  return next;
}

// No such command reads more than two words and a matrix of doubles.
template <auto kCommand>
const ListRecord* RunCommandOnCopy(GlContext& ctx, const ListRecord& record) {
  // Room for 17 doubles, 136 bytes: one for the two words and 16 for the matrix. The copy is
  // aligned for doubles, and whatever a shorter payload does not fill stays zero.
  std::array<GLdouble, 1 + std::tuple_size_v<MatrixElements>> copy{};
  std::memcpy(copy.data(), record.Payload(), std::min<size_t>(record.PayloadBytes(), sizeof copy));
  CallWithPayload(ctx.immediate->*kCommand, reinterpret_cast<const std::byte*>(copy.data()));
  return record.Next();
}

template <auto kProcedure>
const ListRecord* RunProcedure(GlContext& ctx, const ListRecord& record) {
  kProcedure(ctx, record);
  return record.Next();
}

// The slot is looked up in the layer's table at replay, and gets the node's whole range of
// primitives.
template <auto kSlot>
const ListRecord* RunNode(GlContext& ctx, const ListRecord& record) {
  const auto& node = record.As<GeometryNode>();
  (ctx.layerLists->*kSlot)(ctx, node, 0, node.primitiveCount);
  return record.Next();
}

// Indexed by opcode, so the rows of opcodes.inc must stand in opcode order. Jump procedures enter
// the table bare because they choose the next record themselves; the other kinds go on with the
// record that follows.
constexpr const ListRecord* (*kExecutors[])(GlContext&, const ListRecord&) = {
#define LIST_OPCODE(opcode, framing, command) RunCommand<&DispatchTable::command>,
#define LIST_COPIED(opcode, framing, command) RunCommandOnCopy<&DispatchTable::command>,
#define LIST_OWN(opcode, framing, procedure) RunProcedure<procedure>,
#define LIST_NODE(opcode, framing, slot) RunNode<&LayerListSlots::slot>,
#define LIST_JUMP(opcode, framing, procedure) procedure,
#include "opengl/dlist/compile/opcodes.inc"
};

// Null when there is nothing to run, or the lists are nested too deeply already.
const DisplayList* ListToEnter(GlContext& ctx, GLuint name) {
  const DisplayList* list = DlResolveListName(ctx, name);
  // Tested before the nesting, so a missing or empty list raises no error even at the limit.
  if (!list || list->totalBytes == 0) return nullptr;
  if (ctx.lists->listNesting < kMaxListNesting) return list;
  IcdSetGlError(GL_INVALID_OPERATION);
  return nullptr;
}

// The forms of the names in an array for glCallLists.

template <typename Integer>
GLuint IntegerName(const std::byte* element, GLuint base) {
  // Negative offsets work by wrapping: base 10 and a GLbyte of -1 give 9.
  return base + static_cast<GLuint>(LoadUnaligned<Integer>(element));
}

GLuint FloatName(const std::byte* element, GLuint base) {
  // The sum is formed before the conversion, and the step through int64_t keeps negative sums
  // defined: base 1 and -3.0 give -2, which wraps to 4294967294.
  return static_cast<GLuint>(SaturatingCast<int64_t>(static_cast<float>(base) + LoadUnaligned<float>(element)));
}

template <size_t kBytes>
GLuint BigEndianName(const std::byte* element, GLuint base) {
  GLuint name = 0;
  // The first byte weighs most: the bytes 1, 2, 3 give 0x010203, which is 66051.
  for (size_t i = 0; i < kBytes; ++i) name = name << CHAR_BIT | std::to_integer<GLuint>(element[i]);
  return base + name;
}

struct NameForm {
  size_t bytes;
  GLuint (*read)(const std::byte* element, GLuint base);
};

// By type, from GL_BYTE to GL_4_BYTES.
constexpr NameForm kNameForms[] = {
    {1, IntegerName<GLbyte>},
    {1, IntegerName<GLubyte>},
    {2, IntegerName<GLshort>},
    {2, IntegerName<GLushort>},
    {4, IntegerName<GLint>},
    {4, IntegerName<GLuint>},
    {4, FloatName},
    {2, BigEndianName<2>},
    {3, BigEndianName<3>},
    {4, BigEndianName<4>},
};

SharedLockWord& PrepareExecution(GlContext& ctx) {
  ListNamespace& space = *ctx.lists->listNamespace;
  // Runs before ListExecution takes its reader lock, because the rebuild takes the writer lock and
  // would wait for it forever. Inside a primitive the rebuild is put off to a later call.
  if (space.videoMemoryLost && !IsInsidePrimitive(ctx)) DlRebuildListVideoBuffers(ctx);
  ctx.lists->listNesting = 0;
  return space.lock;
}

}  // namespace

ListExecution::ListExecution(GlContext& ctx) : lock_(PrepareExecution(ctx)) {}

const ListRecord* DlExecuteRecord(GlContext& ctx, const ListRecord& record) {
  return kExecutors[record.Opcode()](ctx, record);
}

void DlExecuteList(GlContext& ctx, GLuint name) {
  const DisplayList* list = ListToEnter(ctx, name);
  if (!list) return;
  // Raised for the time of the walk, so that lists called by its records count as one level
  // deeper.
  ++ctx.lists->listNesting;
  for (const ListBlock* block = list->firstBlock; block; block = block->next) {
    // The end is tested by equality, so an executor has to answer a record of this block or
    // exactly its end.
    for (const ListRecord *record = block->First(), *end = block->End(); record != end;) {
      record = DlExecuteRecord(ctx, *record);
    }
  }
  --ctx.lists->listNesting;
}

void DlCallListThroughLayer(GlContext& ctx, GLuint name) {
  // Shares the checks of DlExecuteList, but leaves the walk over the blocks to the layer.
  if (const DisplayList* list = ListToEnter(ctx, name)) ctx.layerLists->ReplayListBlockVetch(ctx, *list);
}

size_t DlListNameBytes(GLenum type) {
  // The types are consecutive values, which makes the difference a row number: GL_2_BYTES is 7
  // above GL_BYTE and finds the row of 2 bytes.
  return type >= GL_BYTE && type <= GL_4_BYTES ? kNameForms[type - GL_BYTE].bytes : 0;
}

void DlExecuteCallLists(GlContext& ctx, GLsizei n, GLenum type, const void* lists) {
  // Comes before the type check, so an empty array raises no error whatever its type.
  if (n <= 0) return;
  if (DlListNameBytes(type) == 0) return IcdSetGlError(GL_INVALID_ENUM);
  const NameForm form = kNameForms[type - GL_BYTE];
  // Read once, when the call runs. A called list that sets the list base affects later calls, but
  // not the remaining names of this one.
  const GLuint base = ctx.lists->listBase;
  for (const auto* element = static_cast<const std::byte*>(lists); n-- > 0; element += form.bytes) {
    DlExecuteList(ctx, form.read(element, base));
  }
}

}  // namespace zrv::gl
