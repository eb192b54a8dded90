// glVertexAttrib*ARB. Attribute 0 is the position and provokes a vertex; any other is the value of a variant.
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/send_vertex.h"
#include "opengl/state/generic_state.h"

namespace zrv::gl {
namespace {

template <Conversion kRule>
struct GenericAttribute {
  template <size_t kCount, typename T>
  static void Take(GLuint index, const T* v) {
    const GlContext& ctx = CurrentContext();
    const Vec4 value = ConvertVector<kRule, kCount>(v);
    if (index == 0) return SendVertex<kCount>(ctx, value);
    if (const GLuint variant = ctx.genericAttributes->VariantOf(index))
      ctx.immediate->glVariantfvEXT(variant, value.data());
  }
};

}  // namespace

void InstallGenericAttributeEntries(DispatchTable& table) {
  InstallGenericAttributeFamily<GenericAttribute<Conversion::kPlain>, GenericAttribute<Conversion::kNormalized>>(table);
}

}  // namespace zrv::gl
