/*
 * Turns colour arguments of the GL types into packets with a stored current value, or into the
 * stored value alone. A sink's Take does the work, and the install helpers fit it to the function
 * type of each table slot. The direct sinks write their packet, update the current state and then
 * call G2AfterDirectPacket, which tests the stream's room; the other two sinks touch the context
 * alone.
 */
#include "opengl/layers/g2/draw/color_entries.h"

#include <array>
#include <type_traits>

#include "opengl/base/current_context.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

template <typename T>
float Component(T value) {
  return ConvertComponent<Conversion::kNormalized>(value);
}

template <size_t kCount>
std::array<float, kCount> Components(const auto* v) {
  std::array<float, kCount> values;
  for (size_t i = 0; i < kCount; ++i) values[i] = Component(v[i]);
  return values;
}

struct DirectColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    PacketWriter out = StreamWriter(ctx);
    // The value is kept here too: a wrap may move or overwrite the packet before the colour is read back.
    G2(ctx).attributePackets.color = nullptr;
    // Unsigned bytes travel as one packed word; the other types are converted to floats, one word
    // per component.
    if constexpr (std::is_same_v<T, GLubyte>) {
      const uint32_t packed = PackedBytes<kCount>(v);
      out.Write(kPackedColor, packed);
      ctx.current->color = UnpackedBytes(packed);
    } else {
      const std::array<float, kCount> values = Components<kCount>(v);
      out.Write(kColor, values);
      // Indexing with kCount - 1 keeps the three-component instance within its array; its alpha is
      // 1.0.
      ctx.current->color = {values[0], values[1], values[2], kCount == 4 ? values[kCount - 1] : 1.0f};
    }
    G2AfterDirectPacket(ctx);
  }
};

struct DirectSecondaryColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount == 3);
    GlContext& ctx = CurrentContext();
    PacketWriter out = StreamWriter(ctx);
    if constexpr (std::is_same_v<T, GLubyte>) {
      out.Write(kPackedSecondaryColor, PackedBytes<kCount>(v));
    } else {
      out.Write(kSecondaryColor, Components<kCount>(v));
    }
    // The stored value needs floats even when the packet was packed, and its alpha is 0.0. Both
    // copies are set before the room test, which may wrap the primitive.
    const std::array<float, 3> rgb = Components<kCount>(v);
    const Color color{rgb[0], rgb[1], rgb[2], 0.0f};
    ctx.current->secondaryColor = ctx.current->vertexSecondaryColor = color;
    G2AfterDirectPacket(ctx);
  }
};

struct CurrentColorValue {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    CurrentContext().current->color = NormalizedVector<kCount>(v);
  }
};

struct CurrentSecondaryColorValue {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    CurrentContext().current->secondaryColor = NormalizedVector<kCount>(v);
  }
};

// Scalars is deduced from the slot, so a slot taking three GLbyte values gets an entry that builds
// an array of three and calls Take<3>. The lambda captures nothing, which lets it become a plain
// function pointer.
template <typename Sink, typename... Scalars>
void InstallScalarForm(void (*&slot)(Scalars...)) {
  slot = [](Scalars... scalars) {
    const std::common_type_t<Scalars...> v[]{scalars...};
    Sink::template Take<sizeof...(Scalars)>(v);
  };
}

// The count must be given here, because a pointer parameter does not tell it.
template <typename Sink, size_t kCount, typename T>
void InstallVectorForm(void (*&slot)(const T*)) {
  slot = Sink::template Take<kCount, T>;
}

}  // namespace

// A write position equal to the limit already counts as full. Inside glBegin and glEnd the wrap
// hook takes over if one is set; otherwise the stream is flushed.
void G2AfterDirectPacket(GlContext& ctx) {
  if (ctx.cursor->CommandWritePointer < ctx.cursor->CommandBufferLimit) return;
  void (*const wrap)(GlContext&) = G2(ctx).wrapImmediatePrimitive;
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive && wrap != nullptr) return wrap(ctx);
  KifFlushCommandBuffer(ctx);
}

void G2InstallDirectColorEntries(DispatchTable& table) { InstallColorFamily<DirectColor>(table); }

void G2InstallDirectSecondaryColorEntries(DispatchTable& table) {
  InstallSecondaryColorFamily<DirectSecondaryColor>(table);
}

// Overwrites slots in a table that is already filled. glColor3us, glColor4ui and glColor4s are
// replaced in their scalar form only, and the unsigned-byte slots are not touched.
void HwInstallCurrentColorSetters(DispatchTable& table) {
  using Sink = CurrentColorValue;
  InstallForms<Sink>(table.glColor3b, table.glColor3bv);
  InstallForms<Sink>(table.glColor3d, table.glColor3dv);
  InstallForms<Sink>(table.glColor3f, table.glColor3fv);
  InstallForms<Sink>(table.glColor3i, table.glColor3iv);
  InstallForms<Sink>(table.glColor3ui, table.glColor3uiv);
  InstallForms<Sink>(table.glColor3s, table.glColor3sv);
  InstallScalarForm<Sink>(table.glColor3us);
  InstallForms<Sink>(table.glColor4d, table.glColor4dv);
  InstallForms<Sink>(table.glColor4f, table.glColor4fv);
  InstallScalarForm<Sink>(table.glColor4ui);
  InstallScalarForm<Sink>(table.glColor4s);
}

void HwInstallCurrentSecondaryColorSetters(DispatchTable& table) {
  using Sink = CurrentSecondaryColorValue;
  InstallForms<Sink>(table.glSecondaryColor3ubEXT, table.glSecondaryColor3ubvEXT);
  InstallForms<Sink>(table.glSecondaryColor3bEXT, table.glSecondaryColor3bvEXT);
  InstallForms<Sink>(table.glSecondaryColor3dEXT, table.glSecondaryColor3dvEXT);
  InstallForms<Sink>(table.glSecondaryColor3fEXT, table.glSecondaryColor3fvEXT);
  // Of the GLshort and GLushort forms only the vector one is replaced, and of the GLuint forms
  // only the scalar one.
  InstallVectorForm<Sink, 3>(table.glSecondaryColor3svEXT);
  InstallScalarForm<Sink>(table.glSecondaryColor3uiEXT);
  InstallVectorForm<Sink, 3>(table.glSecondaryColor3usvEXT);
}

}  // namespace zrv::gl
