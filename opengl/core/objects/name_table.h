// The tables that map an application's names to objects, and remember which names are merely reserved.
// A table has no lock of its own: whoever shares one between contexts guards it.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/core/objects/name_tree.h"

namespace zrv::gl {

struct GlContext;
struct NamedObject;

// What a table does with its objects. The owner of each kind (textures, object buffers, queries) defines its row.
struct NamedObjectKind {
  using ObjectProc = void (*)(GlContext&, NamedObject&);

  ObjectProc deleteProc = nullptr;  // takes over the table's reference
  ObjectProc checkProc = nullptr;   // these two serve device recovery
  ObjectProc restoreProc = nullptr;
};

// Turns a procedure that takes the kind's own record into one for its row.
template <typename Object, void (*kProc)(GlContext&, Object&)>
void ForNamedObject(GlContext& ctx, NamedObject& object) {
  kProc(ctx, static_cast<Object&>(object));
}

struct NameTable {
  explicit NameTable(const NamedObjectKind& objectKind) : kind(objectKind) {}

  NameTree tree;
  int32_t refCount = 1;  // contexts that use the table
  const NamedObjectKind& kind;
};

// Every operation that fails for lack of memory records GL_OUT_OF_MEMORY and leaves the table as it was.
[[nodiscard]] NameTable* CoreCreateNameTable(const NamedObjectKind& kind);
// Deletes every bound object, whatever the table's refCount. Accepts null.
void CoreDestroyNameTable(GlContext& ctx, NameTable* table);

// Reserves `count` consecutive names and answers the first, or 0.
GLuint CoreReserveNames(NameTable& table, uint32_t count);
// The same into an array, which may be null. On failure the array is filled with 0.
void CoreGenNames(NameTable& table, uint32_t count, GLuint* names);

// Deletes what the name held and binds the object, whose refCount becomes 1. With null the name is only reserved.
[[nodiscard]] bool CoreBindName(GlContext& ctx, NameTable& table, GLuint name, NamedObject* object);

// The bound object or null, without a reference: for a caller that keeps writers out while it uses the object.
NamedObject* CoreFindName(const NameTable& table, GLuint name);

// The bound object with a reference for the caller, or null.
template <typename Object = NamedObject>
Object* CoreLookupName(const NameTable& table, GLuint name) {
  auto* object = static_cast<Object*>(CoreFindName(table, name));
  if (object) object->Retain();
  return object;
}

bool CoreIsNameUsed(const NameTable& table, GLuint name);

// Delete the objects and free the names.
void CoreDeleteNameRange(GlContext& ctx, NameTable& table, GLuint first, uint32_t count);
void CoreDeleteNames(GlContext& ctx, NameTable& table, uint32_t count, const GLuint* names);

// Calls visit(NamedObject&) for every bound object. It must not change the table.
template <typename Visit>
void CoreForEachNamedObject(const NameTable& table, Visit visit) {
  for (const NameTableLeaf* leaf = table.tree.First(); leaf; leaf = table.tree.Next(*leaf)) {
    for (NamedObject* object : leaf->Slots()) {
      if (object) visit(*object);
    }
  }
}

void CoreCheckNamedObjects(GlContext& ctx, const NameTable& table);
void CoreRestoreNamedObjects(GlContext& ctx, const NameTable& table);

}  // namespace zrv::gl
