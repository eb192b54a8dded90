/*
 * Builds at compile time the tables that lead from a component type and size to the procedure that
 * sends one array element. Each procedure is an instance of EmitElement, which reads its entry
 * from the dispatch table it is handed and passes it to Send, whose overloads follow the entry's
 * signature. The slot is thus fixed in the instance but the function is not, so the same tables
 * serve whichever dispatch table the caller passes. Variants go another way: they are converted to
 * floats first and share one entry.
 */
#include "opengl/core/vertex/element_entries.h"

#include "opengl/core/vertex/array_fetch.h"
#include "opengl/state/client_arrays.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using T = DispatchTable;

// An element need not be aligned, but the entries read their arguments as they are.
template <int32_t kSize, typename Component>
void Send(void (*entry)(const Component*), const ArrayRecord&, const std::byte* element) {
  // The pointer is into the loaded copy, which lasts only until this statement ends, so an entry
  // has to take its values before it returns.
  entry(LoadElement<Component, kSize>(element).data());
}

// Chosen for entries that take a unit or stream first, such as glMultiTexCoord2fvARB. The record's
// selector supplies that argument.
template <int32_t kSize, typename Component>
void Send(void (*entry)(GLenum, const Component*), const ArrayRecord& array, const std::byte* element) {
  entry(array.selector, LoadElement<Component, kSize>(element).data());
}

// Chosen for the weight commands, whose first argument is the component count. GLint and GLenum
// differ in signedness, which is all that keeps this overload apart from the one above.
template <int32_t kSize, typename Component>
void Send(void (*entry)(GLint, const Component*), const ArrayRecord&, const std::byte* element) {
  entry(kSize, LoadElement<Component, kSize>(element).data());
}

// The slot is a pointer to member, read at each call, so an entry replaced in the table takes
// effect with the next element.
template <int32_t kSize, auto kSlot>
void EmitElement(const DispatchTable& table, const ArrayRecord& array, const std::byte* element) {
  Send<kSize>(table.*kSlot, array, element);
}

// Only the type of the member pointer matters here. &T::glVertex3sv makes Component GLshort, so a
// form cannot be filed under a type other than the one its command reads.
template <typename Component>
constexpr GLenum ComponentTypeOf(void (*T::*)(const Component*)) {
  return kComponentTypeOf<Component>;
}

// Lead stands for the selector or the size, whichever the command takes first.
template <typename Lead, typename Component>
constexpr GLenum ComponentTypeOf(void (*T::*)(Lead, const Component*)) {
  return kComponentTypeOf<Component>;
}

// The command that takes elements of one size; their type follows from its signature.
template <int32_t kSize, auto kSlot>
struct Form {
  // Form<3, &T::glNormalStream3bvZRV>, for example, fills the cell of GLbyte and size 3.
  static constexpr void AddTo(EmitTable& table) { table.At(ComponentTypeOf(kSlot), kSize) = EmitElement<kSize, kSlot>; }
};

// A command that is given the size.
template <auto kSlot>
struct AnySize {
  // One command covers a whole row, so the four instances differ only in the size that they load
  // and pass on.
  static constexpr void AddTo(EmitTable& table) {
    table.rows[TypeColumn(ComponentTypeOf(kSlot))] = {EmitElement<1, kSlot>, EmitElement<2, kSlot>,
                                                      EmitElement<3, kSlot>, EmitElement<4, kSlot>};
  }
};

// Cells that no form names keep the table's initial value. Two forms for the same cell would not
// clash visibly: the later one would win.
template <typename... Forms>
constexpr EmitTable TableOf() {
  EmitTable table;
  (Forms::AddTo(table), ...);
  return table;
}

// The conversion happens here, before the entry is called, while the other tables hand over the
// components in their own type and leave conversion to the entry.
template <Conversion kRule>
constexpr EmitTable VariantTable() {
  return EmitTable::From([]<typename Component, int32_t kSize>() -> ArrayEmitProc {
    return [](const DispatchTable& table, const ArrayRecord& array, const std::byte* element) {
      table.glVariantfvEXT(array.variantId, ConvertVariant<kRule, Component, kSize>(element).data());
    };
  });
}

}  // namespace

// clang-format off
constinit const EmitTable kPositionEntries = TableOf<
    Form<2, &T::glVertex2sv>, Form<2, &T::glVertex2iv>, Form<2, &T::glVertex2fv>, Form<2, &T::glVertex2dv>,
    Form<3, &T::glVertex3sv>, Form<3, &T::glVertex3iv>, Form<3, &T::glVertex3fv>, Form<3, &T::glVertex3dv>,
    Form<4, &T::glVertex4sv>, Form<4, &T::glVertex4iv>, Form<4, &T::glVertex4fv>, Form<4, &T::glVertex4dv>>();

// The commands take the stream first, so the record of such an array must hold its stream in
// selector.
constinit const EmitTable kStreamPositionEntries = TableOf<
    Form<2, &T::glVertexStream2svZRV>, Form<2, &T::glVertexStream2ivZRV>,
    Form<2, &T::glVertexStream2fvZRV>, Form<2, &T::glVertexStream2dvZRV>,
    Form<3, &T::glVertexStream3svZRV>, Form<3, &T::glVertexStream3ivZRV>,
    Form<3, &T::glVertexStream3fvZRV>, Form<3, &T::glVertexStream3dvZRV>,
    Form<4, &T::glVertexStream4svZRV>, Form<4, &T::glVertexStream4ivZRV>,
    Form<4, &T::glVertexStream4fvZRV>, Form<4, &T::glVertexStream4dvZRV>>();

// Normals have no table for the plain glNormal commands. Every normal array that uses this one
// therefore needs a stream in its selector.
constinit const EmitTable kNormalEntries = TableOf<
    Form<3, &T::glNormalStream3bvZRV>, Form<3, &T::glNormalStream3svZRV>, Form<3, &T::glNormalStream3ivZRV>,
    Form<3, &T::glNormalStream3fvZRV>, Form<3, &T::glNormalStream3dvZRV>>();

constinit const EmitTable kTexCoordEntries = TableOf<
    Form<1, &T::glMultiTexCoord1svARB>, Form<1, &T::glMultiTexCoord1ivARB>,
    Form<1, &T::glMultiTexCoord1fvARB>, Form<1, &T::glMultiTexCoord1dvARB>,
    Form<2, &T::glMultiTexCoord2svARB>, Form<2, &T::glMultiTexCoord2ivARB>,
    Form<2, &T::glMultiTexCoord2fvARB>, Form<2, &T::glMultiTexCoord2dvARB>,
    Form<3, &T::glMultiTexCoord3svARB>, Form<3, &T::glMultiTexCoord3ivARB>,
    Form<3, &T::glMultiTexCoord3fvARB>, Form<3, &T::glMultiTexCoord3dvARB>,
    Form<4, &T::glMultiTexCoord4svARB>, Form<4, &T::glMultiTexCoord4ivARB>,
    Form<4, &T::glMultiTexCoord4fvARB>, Form<4, &T::glMultiTexCoord4dvARB>>();

// Sizes 3 and 4 only. Integer colours are sent unscaled, and mapping them to a float range is up
// to the entry.
constinit const EmitTable kColorEntries = TableOf<
    Form<3, &T::glColor3bv>, Form<3, &T::glColor3ubv>, Form<3, &T::glColor3sv>, Form<3, &T::glColor3usv>,
    Form<3, &T::glColor3iv>, Form<3, &T::glColor3uiv>, Form<3, &T::glColor3fv>, Form<3, &T::glColor3dv>,
    Form<4, &T::glColor4bv>, Form<4, &T::glColor4ubv>, Form<4, &T::glColor4sv>, Form<4, &T::glColor4usv>,
    Form<4, &T::glColor4iv>, Form<4, &T::glColor4uiv>, Form<4, &T::glColor4fv>, Form<4, &T::glColor4dv>>();

constinit const EmitTable kSecondaryColorEntries = TableOf<
    Form<3, &T::glSecondaryColor3bvEXT>, Form<3, &T::glSecondaryColor3ubvEXT>,
    Form<3, &T::glSecondaryColor3svEXT>, Form<3, &T::glSecondaryColor3usvEXT>,
    Form<3, &T::glSecondaryColor3ivEXT>, Form<3, &T::glSecondaryColor3uivEXT>,
    Form<3, &T::glSecondaryColor3fvEXT>, Form<3, &T::glSecondaryColor3dvEXT>>();

constinit const EmitTable kFogCoordEntries = TableOf<
    Form<1, &T::glFogCoordfvEXT>, Form<1, &T::glFogCoorddvEXT>>();

// Eight types at four sizes fill 32 cells from eight commands.
constinit const EmitTable kWeightEntries = TableOf<
    AnySize<&T::glWeightbvARB>, AnySize<&T::glWeightubvARB>, AnySize<&T::glWeightsvARB>,
    AnySize<&T::glWeightusvARB>, AnySize<&T::glWeightivARB>, AnySize<&T::glWeightuivARB>,
    AnySize<&T::glWeightfvARB>, AnySize<&T::glWeightdvARB>>();
// clang-format on

constinit const EmitTable kEdgeFlagEntries = TableOf<Form<1, &T::glEdgeFlagv>>();
// An unsigned byte of 255 is sent as 255.0 from this table and as 1.0 from the normalized one.
constinit const EmitTable kPlainVariantEntries = VariantTable<Conversion::kPlain>();
constinit const EmitTable kNormalizedVariantEntries = VariantTable<Conversion::kNormalized>();

}  // namespace zrv::gl
