// The attribute commands come in families that differ only in argument type, count and passing. A family is written
// once, as a sink, and the installers here make every entry of the family from it:
//
//   struct CurrentColor {
//     template <size_t kCount, typename T>
//     static void Take(const T* v);  // or Take(GLenum target, const T* v) where the command names a unit or stream
//   };
//   InstallColorFamily<CurrentColor>(table);
#pragma once

#include <cstddef>

#include "opengl/state/dispatch_table.h"

namespace zrv::gl {

// Fill the two slots of one type and count: the one that takes scalars and the one that takes an array.
template <typename Sink, typename T, typename... Scalars>
void InstallForms(void (*&scalarForm)(Scalars...), void (*&vectorForm)(const T*)) {
  // The count comes from the scalar slot and the type from the vector slot, so the two must belong
  // to the same command. Pairing glVertex2f with glVertex3fv would compile, and the vector entry
  // would then take two components. The lambda captures nothing, which is what lets it become a
  // plain function pointer.
  scalarForm = [](Scalars... scalars) {
    // The braces refuse narrowing, so a double slot paired with a float vector slot does not
    // compile. The array lives only for this call, and a sink must copy what it wants to keep.
    const T v[]{scalars...};
    Sink::template Take<sizeof...(Scalars)>(v);
  };
  // The sink's function goes into the table itself, with no wrapper, so its signature must be
  // exactly that of the slot. It receives the application's own pointer.
  vectorForm = Sink::template Take<sizeof...(Scalars), T>;
}

// For commands that name a unit, stream or attribute index first. GLenum and GLuint are the same
// type, so the scalar slot of glColor3ui would fit here too; it is the vector slot, with or
// without a leading argument, that decides between the overloads.
template <typename Sink, typename T, typename... Scalars>
void InstallForms(void (*&scalarForm)(GLenum, Scalars...), void (*&vectorForm)(GLenum, const T*)) {
  // The target stays out of the array and out of the count: glMultiTexCoord2fARB reaches the sink
  // with kCount 2. It is passed on unchecked, so any range check belongs to the sink.
  scalarForm = [](GLenum target, Scalars... scalars) {
    const T v[]{scalars...};
    Sink::template Take<sizeof...(Scalars)>(target, v);
  };
  vectorForm = Sink::template Take<sizeof...(Scalars), T>;
}

// Writes all 24 slots, glVertex2fv, glVertex3fv and glVertex4fv among them. A sink that forwards
// to those three in the same table would call itself unless they are set again afterwards.
template <typename Sink>
void InstallVertexFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glVertex2s, table.glVertex2sv);
  InstallForms<Sink>(table.glVertex2i, table.glVertex2iv);
  InstallForms<Sink>(table.glVertex2f, table.glVertex2fv);
  InstallForms<Sink>(table.glVertex2d, table.glVertex2dv);
  InstallForms<Sink>(table.glVertex3s, table.glVertex3sv);
  InstallForms<Sink>(table.glVertex3i, table.glVertex3iv);
  InstallForms<Sink>(table.glVertex3f, table.glVertex3fv);
  InstallForms<Sink>(table.glVertex3d, table.glVertex3dv);
  InstallForms<Sink>(table.glVertex4s, table.glVertex4sv);
  InstallForms<Sink>(table.glVertex4i, table.glVertex4iv);
  InstallForms<Sink>(table.glVertex4f, table.glVertex4fv);
  InstallForms<Sink>(table.glVertex4d, table.glVertex4dv);
}

// Eight types at two counts make 32 entries. The sink sees the component type as T, which is how
// it can scale integers and leave floats alone. With kCount 3 there is no fourth component to
// read, and the sink has to supply alpha itself.
template <typename Sink>
void InstallColorFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glColor3b, table.glColor3bv);
  InstallForms<Sink>(table.glColor3ub, table.glColor3ubv);
  InstallForms<Sink>(table.glColor3s, table.glColor3sv);
  InstallForms<Sink>(table.glColor3us, table.glColor3usv);
  InstallForms<Sink>(table.glColor3i, table.glColor3iv);
  InstallForms<Sink>(table.glColor3ui, table.glColor3uiv);
  InstallForms<Sink>(table.glColor3f, table.glColor3fv);
  InstallForms<Sink>(table.glColor3d, table.glColor3dv);
  InstallForms<Sink>(table.glColor4b, table.glColor4bv);
  InstallForms<Sink>(table.glColor4ub, table.glColor4ubv);
  InstallForms<Sink>(table.glColor4s, table.glColor4sv);
  InstallForms<Sink>(table.glColor4us, table.glColor4usv);
  InstallForms<Sink>(table.glColor4i, table.glColor4iv);
  InstallForms<Sink>(table.glColor4ui, table.glColor4uiv);
  InstallForms<Sink>(table.glColor4f, table.glColor4fv);
  InstallForms<Sink>(table.glColor4d, table.glColor4dv);
}

// The same types as the primary colour, but kCount is always 3.
template <typename Sink>
void InstallSecondaryColorFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glSecondaryColor3bEXT, table.glSecondaryColor3bvEXT);
  InstallForms<Sink>(table.glSecondaryColor3ubEXT, table.glSecondaryColor3ubvEXT);
  InstallForms<Sink>(table.glSecondaryColor3sEXT, table.glSecondaryColor3svEXT);
  InstallForms<Sink>(table.glSecondaryColor3usEXT, table.glSecondaryColor3usvEXT);
  InstallForms<Sink>(table.glSecondaryColor3iEXT, table.glSecondaryColor3ivEXT);
  InstallForms<Sink>(table.glSecondaryColor3uiEXT, table.glSecondaryColor3uivEXT);
  InstallForms<Sink>(table.glSecondaryColor3fEXT, table.glSecondaryColor3fvEXT);
  InstallForms<Sink>(table.glSecondaryColor3dEXT, table.glSecondaryColor3dvEXT);
}

// A colour index is a single value, so each sink call has kCount 1 and may read only v[0].
template <typename Sink>
void InstallIndexFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glIndexub, table.glIndexubv);
  InstallForms<Sink>(table.glIndexs, table.glIndexsv);
  InstallForms<Sink>(table.glIndexi, table.glIndexiv);
  InstallForms<Sink>(table.glIndexf, table.glIndexfv);
  InstallForms<Sink>(table.glIndexd, table.glIndexdv);
}

// Signed and floating types only, always with three components, so a sink needs no case for
// missing ones.
template <typename Sink>
void InstallNormalFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glNormal3b, table.glNormal3bv);
  InstallForms<Sink>(table.glNormal3s, table.glNormal3sv);
  InstallForms<Sink>(table.glNormal3i, table.glNormal3iv);
  InstallForms<Sink>(table.glNormal3f, table.glNormal3fv);
  InstallForms<Sink>(table.glNormal3d, table.glNormal3dv);
}

// These commands name no unit, so the sink is called as Take(v) and must settle the unit itself.
// One sink can serve this family and the next if it overloads Take for both signatures, because
// the type of the slot selects the overload.
template <typename Sink>
void InstallTexCoordFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glTexCoord1s, table.glTexCoord1sv);
  InstallForms<Sink>(table.glTexCoord1i, table.glTexCoord1iv);
  InstallForms<Sink>(table.glTexCoord1f, table.glTexCoord1fv);
  InstallForms<Sink>(table.glTexCoord1d, table.glTexCoord1dv);
  InstallForms<Sink>(table.glTexCoord2s, table.glTexCoord2sv);
  InstallForms<Sink>(table.glTexCoord2i, table.glTexCoord2iv);
  InstallForms<Sink>(table.glTexCoord2f, table.glTexCoord2fv);
  InstallForms<Sink>(table.glTexCoord2d, table.glTexCoord2dv);
  InstallForms<Sink>(table.glTexCoord3s, table.glTexCoord3sv);
  InstallForms<Sink>(table.glTexCoord3i, table.glTexCoord3iv);
  InstallForms<Sink>(table.glTexCoord3f, table.glTexCoord3fv);
  InstallForms<Sink>(table.glTexCoord3d, table.glTexCoord3dv);
  InstallForms<Sink>(table.glTexCoord4s, table.glTexCoord4sv);
  InstallForms<Sink>(table.glTexCoord4i, table.glTexCoord4iv);
  InstallForms<Sink>(table.glTexCoord4f, table.glTexCoord4fv);
  InstallForms<Sink>(table.glTexCoord4d, table.glTexCoord4dv);
}

// Here the sink gets the unit as the application gave it, as a GLenum and not as an index from
// zero.
template <typename Sink>
void InstallMultiTexCoordFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glMultiTexCoord1sARB, table.glMultiTexCoord1svARB);
  InstallForms<Sink>(table.glMultiTexCoord1iARB, table.glMultiTexCoord1ivARB);
  InstallForms<Sink>(table.glMultiTexCoord1fARB, table.glMultiTexCoord1fvARB);
  InstallForms<Sink>(table.glMultiTexCoord1dARB, table.glMultiTexCoord1dvARB);
  InstallForms<Sink>(table.glMultiTexCoord2sARB, table.glMultiTexCoord2svARB);
  InstallForms<Sink>(table.glMultiTexCoord2iARB, table.glMultiTexCoord2ivARB);
  InstallForms<Sink>(table.glMultiTexCoord2fARB, table.glMultiTexCoord2fvARB);
  InstallForms<Sink>(table.glMultiTexCoord2dARB, table.glMultiTexCoord2dvARB);
  InstallForms<Sink>(table.glMultiTexCoord3sARB, table.glMultiTexCoord3svARB);
  InstallForms<Sink>(table.glMultiTexCoord3iARB, table.glMultiTexCoord3ivARB);
  InstallForms<Sink>(table.glMultiTexCoord3fARB, table.glMultiTexCoord3fvARB);
  InstallForms<Sink>(table.glMultiTexCoord3dARB, table.glMultiTexCoord3dvARB);
  InstallForms<Sink>(table.glMultiTexCoord4sARB, table.glMultiTexCoord4svARB);
  InstallForms<Sink>(table.glMultiTexCoord4iARB, table.glMultiTexCoord4ivARB);
  InstallForms<Sink>(table.glMultiTexCoord4fARB, table.glMultiTexCoord4fvARB);
  InstallForms<Sink>(table.glMultiTexCoord4dARB, table.glMultiTexCoord4dvARB);
}

// Counts run from 2 to 4, as for glVertex, but the sink also receives the stream. These slots are
// separate from the glVertex ones, which this call leaves as they were.
template <typename Sink>
void InstallVertexStreamFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glVertexStream2sZRV, table.glVertexStream2svZRV);
  InstallForms<Sink>(table.glVertexStream2iZRV, table.glVertexStream2ivZRV);
  InstallForms<Sink>(table.glVertexStream2fZRV, table.glVertexStream2fvZRV);
  InstallForms<Sink>(table.glVertexStream2dZRV, table.glVertexStream2dvZRV);
  InstallForms<Sink>(table.glVertexStream3sZRV, table.glVertexStream3svZRV);
  InstallForms<Sink>(table.glVertexStream3iZRV, table.glVertexStream3ivZRV);
  InstallForms<Sink>(table.glVertexStream3fZRV, table.glVertexStream3fvZRV);
  InstallForms<Sink>(table.glVertexStream3dZRV, table.glVertexStream3dvZRV);
  InstallForms<Sink>(table.glVertexStream4sZRV, table.glVertexStream4svZRV);
  InstallForms<Sink>(table.glVertexStream4iZRV, table.glVertexStream4ivZRV);
  InstallForms<Sink>(table.glVertexStream4fZRV, table.glVertexStream4fvZRV);
  InstallForms<Sink>(table.glVertexStream4dZRV, table.glVertexStream4dvZRV);
}

// The counterpart of the normal family with a stream in front: the same five types, always three
// components.
template <typename Sink>
void InstallNormalStreamFamily(DispatchTable& table) {
  InstallForms<Sink>(table.glNormalStream3bZRV, table.glNormalStream3bvZRV);
  InstallForms<Sink>(table.glNormalStream3sZRV, table.glNormalStream3svZRV);
  InstallForms<Sink>(table.glNormalStream3iZRV, table.glNormalStream3ivZRV);
  InstallForms<Sink>(table.glNormalStream3fZRV, table.glNormalStream3fvZRV);
  InstallForms<Sink>(table.glNormalStream3dZRV, table.glNormalStream3dvZRV);
}

// Two sinks are needed because the type alone does not tell the rule: glVertexAttrib4ubvARB and
// glVertexAttrib4NubvARB both pass GLubyte. By the rules of conversion.h, 255 stays 255 in the
// first and becomes 1 in the second.
template <typename Plain, typename Normalized>
void InstallGenericAttributeFamily(DispatchTable& table) {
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
  // These commands have no scalar form, so there is nothing to count and the 4 is written out. The
  // component type is deduced from the slot being assigned.
  table.glVertexAttrib4bvARB = Plain::template Take<4>;
  table.glVertexAttrib4ubvARB = Plain::template Take<4>;
  table.glVertexAttrib4usvARB = Plain::template Take<4>;
  table.glVertexAttrib4ivARB = Plain::template Take<4>;
  table.glVertexAttrib4uivARB = Plain::template Take<4>;

  // The one normalized command with a scalar form, hence the only one here that goes through
  // InstallForms.
  InstallForms<Normalized>(table.glVertexAttrib4NubARB, table.glVertexAttrib4NubvARB);
  table.glVertexAttrib4NbvARB = Normalized::template Take<4>;
  table.glVertexAttrib4NsvARB = Normalized::template Take<4>;
  table.glVertexAttrib4NusvARB = Normalized::template Take<4>;
  table.glVertexAttrib4NivARB = Normalized::template Take<4>;
  table.glVertexAttrib4NuivARB = Normalized::template Take<4>;
}

// This sink has `template <typename T> static void Take(GLint size, const T* weights)`.
template <typename Sink>
void InstallWeightFamily(DispatchTable& table) {
  // The size is known only when the command is called, so it is an ordinary argument and not a
  // template one, and the sink has to cope with whatever value the application passes. Each
  // assignment picks the instance of Take for the component type of its slot.
  table.glWeightbvARB = Sink::Take;
  table.glWeightubvARB = Sink::Take;
  table.glWeightsvARB = Sink::Take;
  table.glWeightusvARB = Sink::Take;
  table.glWeightivARB = Sink::Take;
  table.glWeightuivARB = Sink::Take;
  table.glWeightfvARB = Sink::Take;
  table.glWeightdvARB = Sink::Take;
}

}  // namespace zrv::gl
