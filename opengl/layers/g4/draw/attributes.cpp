/*
 * Supplies the bodies behind the attribute commands: the Install functions have the entry families
 * instantiate each struct's Take for the commands' types and place the results in a dispatch
 * table. The colour, normal and coordinate bodies overwrite current values, which later vertices
 * read through G4CurrentValueOf. The two stream bodies store nothing themselves but pass stream 0
 * to the immediate table. Each Take looks up the current context anew.
 */
#include "opengl/layers/g4/draw/attributes.h"

#include <type_traits>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/core/vertex/weights.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

struct G4Color {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    const Color color = NormalizedVector<kCount>(v);
    CurrentAttributes& current = *ctx.current;
    // The two copies are kept in step: vertices send vertexColor, and TakeVertexValues later
    // restores color from it.
    current.color = color;
    current.vertexColor = color;
    // The material that follows the colour changes with it, as the lighting reads it.
    if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) ctx.vertexProcs->ColorProc(ctx);
  }
};

struct G4SecondaryColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    Color& secondary = CurrentContext().current->secondaryColor;
    secondary = NormalizedVector<3>(v);
    // Set after the conversion, which overwrites the whole colour; vertices send only the three
    // components before it.
    secondary[kW] = 1.0f;
  }
};

struct G4Normal {
  template <size_t, typename T>
  static void Take(const T* v) {
    CurrentContext().current->normals[0] = NormalVector(v);
  }
};

// Coordinates are not scaled as integer colours are: a GLshort 2 is stored as 2.0, while a GLubyte
// colour of 255 becomes 1.0. The unit indexes the array directly, so it must come from a
// successful DecodeTextureUnit.
template <size_t kCount, typename T>
void StoreTexCoord(GlContext& ctx, uint32_t unit, const T* v) {
  ctx.current->texCoords[unit] = PlainVector<kCount>(v);
}

struct G4MultiTexCoord {
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    if (const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits)) {
      StoreTexCoord<kCount>(ctx, *unit, v);
    }
  }
};

// The shader objects that go with these values may be changed by another thread while objects are shared.
struct G4ShaderMultiTexCoord {
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits);
    // Tested before the lock, so a target that names no unit never takes it.
    if (!unit) return;
    const HardwareLock lock(ctx.SharesObjects);
    // Without the lock the value is dropped; otherwise the lock is held until Take returns and
    // covers the store.
    if (!lock) return;
    StoreTexCoord<kCount>(ctx, *unit, v);
  }
};

struct G4Weights {
  template <typename T>
  static void Take(GLint size, const T* v) {
    CoreStoreWeights(CurrentContext(), size, v);
  }
};

// The immediate table's vector form of the command, for the type and the count.
template <size_t kCount, typename T>
void ForwardVertex(const DispatchTable& table, const T* v) {
  // The branch is chosen at compile time, because calling another type's entry with this v would
  // not compile. GLdouble is what remains after the three tests.
  const auto pick = [&](auto s, auto i, auto f, auto d) {
    if constexpr (std::is_same_v<T, GLshort>) {
      s(v);
    } else if constexpr (std::is_same_v<T, GLint>) {
      i(v);
    } else if constexpr (std::is_same_v<T, GLfloat>) {
      f(v);
    } else {
      d(v);
    }
  };
  if constexpr (kCount == 2) {
    pick(table.glVertex2sv, table.glVertex2iv, table.glVertex2fv, table.glVertex2dv);
  } else if constexpr (kCount == 3) {
    pick(table.glVertex3sv, table.glVertex3iv, table.glVertex3fv, table.glVertex3dv);
  } else {
    pick(table.glVertex4sv, table.glVertex4iv, table.glVertex4fv, table.glVertex4dv);
  }
}

template <typename T>
void ForwardNormal(const DispatchTable& table, const T* v) {
  if constexpr (std::is_same_v<T, GLbyte>) {
    table.glNormal3bv(v);
  } else if constexpr (std::is_same_v<T, GLshort>) {
    table.glNormal3sv(v);
  } else if constexpr (std::is_same_v<T, GLint>) {
    table.glNormal3iv(v);
  } else if constexpr (std::is_same_v<T, GLfloat>) {
    table.glNormal3fv(v);
  } else {
    table.glNormal3dv(v);
  }
}

// Only the first stream is the chip's; the second is accepted and its values dropped.
std::optional<uint32_t> StreamOf(const GlContext& ctx, GLenum stream) {
  return DecodeVertexStream(stream, ctx.vertexUnitCounts->MaxVertexStreams);
}

struct G4VertexStream {
  template <size_t kCount, typename T>
  static void Take(GLenum stream, const T* v) {
    const GlContext& ctx = CurrentContext();
    // An empty optional never equals 0, so a stream that does not decode is ignored just as stream
    // 1 is. The entry is read from the immediate table at each call, so the vertex reaches
    // whatever handles glVertex at that moment.
    if (StreamOf(ctx, stream) == 0u) ForwardVertex<kCount>(*ctx.immediate, v);
  }
};

struct G4NormalStream {
  template <size_t, typename T>
  static void Take(GLenum stream, const T* v) {
    const GlContext& ctx = CurrentContext();
    if (StreamOf(ctx, stream) == 0u) ForwardNormal(*ctx.immediate, v);
  }
};

}  // namespace

void G4InstallColorEntries(DispatchTable& table) { InstallColorFamily<G4Color>(table); }
void G4InstallSecondaryColorEntries(DispatchTable& table) { InstallSecondaryColorFamily<G4SecondaryColor>(table); }
void G4InstallMultiTexCoordEntries(DispatchTable& table) { InstallMultiTexCoordFamily<G4MultiTexCoord>(table); }
// Fills the same entries as G4InstallMultiTexCoordEntries, so the later call on a table decides
// which form is in force.
void G4InstallShaderMultiTexCoordEntries(DispatchTable& table) {
  InstallMultiTexCoordFamily<G4ShaderMultiTexCoord>(table);
}
void G4InstallWeightEntries(DispatchTable& table) { InstallWeightFamily<G4Weights>(table); }
void G4InstallNormalEntries(DispatchTable& table) { InstallNormalFamily<G4Normal>(table); }
void G4InstallVertexStreamEntries(DispatchTable& table) {
  InstallVertexStreamFamily<G4VertexStream>(table);
  InstallNormalStreamFamily<G4NormalStream>(table);
}

}  // namespace zrv::gl
