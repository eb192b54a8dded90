// glVertexAttrib*ARB. Attribute 0 is the position and provokes a vertex; any other is the value of a variant.
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/send_vertex.h"
#include "opengl/frontend/context.h"

namespace zrv::gl {
namespace {

template <Conversion kRule>
struct GenericAttribute {
  template <size_t kCount, typename T>
  static void Take(GLuint index, const T* v) {
    const GlContext& ctx = CurrentContext();
    const Vec4 value = ConvertVector<kRule, kCount>(v);
    if (index == 0) return SendVertex<kCount>(ctx, value);
    if (const GLuint variant = ctx.genericAttributes.VariantOf(index))
      ctx.immediate.glVariantfvEXT(variant, value.data());
  }
};

}  // namespace

void InstallGenericAttributeEntries(DispatchTable& table) {
  using Plain = GenericAttribute<Conversion::kPlain>;
  using Normalized = GenericAttribute<Conversion::kNormalized>;

  InstallForms<Plain>(table.glVertexAttrib1sARB, table.glVertexAttrib1svARB);
  InstallForms<Plain>(table.glVertexAttrib1fARB, table.glVertexAttrib1fvARB);
  InstallForms<Plain>(table.glVertexAttrib1dARB, table.glVertexAttrib1dvARB);
  InstallForms<Plain>(table.glVertexAttrib2sARB, table.glVertexAttrib2svARB);
  InstallForms<Plain>(table.glVertexAttrib2fARB, table.glVertexAttrib2fvARB);
  InstallForms<Plain>(table.glVertexAttrib2dARB, table.glVertexAttrib2dvARB);
  InstallForms<Plain>(table.glVertexAttrib3sARB, table.glVertexAttrib3svARB);
  InstallForms<Plain>(table.glVertexAttrib3fARB, table.glVertexAttrib3fvARB);
  InstallForms<Plain>(table.glVertexAttrib3dARB, table.glVertexAttrib3dvARB);
  InstallForms<Plain>(table.glVertexAttrib4sARB, table.glVertexAttrib4svARB);
  InstallForms<Plain>(table.glVertexAttrib4fARB, table.glVertexAttrib4fvARB);
  InstallForms<Plain>(table.glVertexAttrib4dARB, table.glVertexAttrib4dvARB);
  table.glVertexAttrib4bvARB = Plain::Take<4>;
  table.glVertexAttrib4ubvARB = Plain::Take<4>;
  table.glVertexAttrib4usvARB = Plain::Take<4>;
  table.glVertexAttrib4ivARB = Plain::Take<4>;
  table.glVertexAttrib4uivARB = Plain::Take<4>;

  InstallForms<Normalized>(table.glVertexAttrib4NubARB, table.glVertexAttrib4NubvARB);
  table.glVertexAttrib4NbvARB = Normalized::Take<4>;
  table.glVertexAttrib4NsvARB = Normalized::Take<4>;
  table.glVertexAttrib4NusvARB = Normalized::Take<4>;
  table.glVertexAttrib4NivARB = Normalized::Take<4>;
  table.glVertexAttrib4NuivARB = Normalized::Take<4>;
}

}  // namespace zrv::gl
