// The compile functions whose records have a fixed size. They check nothing: errors arise when the record runs.
// Every type and vector form of a family is converted here, once, and records the family's float form.
#include "opengl/base/current_context.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/dlist/compile/entries.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/matrix.h"

namespace zrv::gl {
namespace {

// The entry of the immediate table that runs the records of an opcode.
template <ListOpcode kOpcode>
constexpr auto kCommandOf = nullptr;

// opcodes.inc is a list of macro calls, read here to tie opcodes to their commands. The empty
// LIST_OPCODE drops the entries that have no command to name, leaving kCommandOf null for them.
#define LIST_OPCODE(opcode, framing, target)
// Plain and vector commands differ in how they are recorded, but the member pointer is formed
// alike, so one definition serves both.
#define LIST_VECTOR LIST_PLAIN
#define LIST_PLAIN(opcode, framing, command) \
  template <>                                \
  [[maybe_unused]] constexpr auto kCommandOf<opcode> = &DispatchTable::command;
#include "opengl/dlist/compile/opcodes.inc"

// glCallList gets its command by hand, as it does its table entry in InstallStateCommands, because
// the list does not provide either under LIST_PLAIN.
template <>
constexpr auto kCommandOf<DL_OP_CALL_LIST> = &DispatchTable::glCallList;

// Records the arguments in the types of the slot, which deduce `Arguments` when the function is
// assigned to it. Narrowing or widening therefore has to happen before this call, as in
// InstallAsFloatForm.
template <ListOpcode kOpcode, typename... Arguments>
void RecordPlain(Arguments... arguments) {
  GlContext& ctx = CurrentContext();
  // The record comes first and execution second, which is the order throughout these files. An
  // opcode without a kCommandOf specialisation would fail to compile at the call below.
  DlAppend(ctx, kOpcode, arguments...);
  if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommandOf<kOpcode>)(arguments...);
}

// The command runs from `values` and not from the record, which is gone if appending it has closed the list.
template <ListOpcode kOpcode, typename T, size_t kCount, typename... Selectors>
void RecordVector(const std::array<T, kCount>& values, Selectors... selectors) {
  GlContext& ctx = CurrentContext();
  // Selectors such as a unit or an index precede the values both in the record and in the command,
  // so one pack order serves both.
  DlAppend(ctx, kOpcode, selectors..., values);
  if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommandOf<kOpcode>)(selectors..., values.data());
}

// Reads exactly kCount components from `v`, which must have that many, and converts each by the
// family's rule. Under kNormalized, the GL rule for colours, a GLubyte of 255 becomes 1.0; under
// kPlain it would become 255.0.
template <size_t kCount, Conversion kRule = Conversion::kPlain, typename T>
std::array<float, kCount> Floats(const T* v) {
  std::array<float, kCount> values;
  for (size_t i = 0; i < kCount; ++i) values[i] = ConvertComponent<kRule>(v[i]);
  return values;
}

// A family whose opcodes go by component count; the first is for `kFewest` components.
template <ListOpcode kFirst, size_t kFewest, Conversion kRule = Conversion::kPlain>
struct Family {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    // The opcode is found by counting on from the first. For Vertices, four components give 4 - 2
    // = 2 steps after DL_OP_VERTEX2. This holds as long as opcodes.inc lists a family's opcodes
    // one after another by component count.
    RecordVector<OpcodeAfter(kFirst, kCount - kFewest)>(Floats<kCount, kRule>(v));
  }
};

// The same where the commands name a unit, a stream or an attribute.
template <ListOpcode kFirst, size_t kFewest, Conversion kRule = Conversion::kPlain>
struct IndexedFamily {
  template <size_t kCount, typename T>
  static void Take(GLenum which, const T* v) {
    // `which` is handed on as the selector and is not checked, so an impossible unit or index is
    // recorded like a valid one and shows when the record runs.
    RecordVector<OpcodeAfter(kFirst, kCount - kFewest)>(Floats<kCount, kRule>(v), which);
  }
};

// The first unit or stream takes the ordinary record, which the optimiser understands.
template <GLenum kOrdinary, typename Ordinary, typename Others>
struct SelectingFamily {
  template <size_t kCount, typename T>
  static void Take(GLenum which, const T* v) {
    // The selector is dropped for the ordinary case: glMultiTexCoord2f on GL_TEXTURE0 leaves the
    // same record as glTexCoord2f, and also executes through that command. On GL_TEXTURE1 it keeps
    // its unit and takes the opcode of the indexed family.
    if (which == kOrdinary) return Ordinary::template Take<kCount>(v);
    Others::template Take<kCount>(which, v);
  }
};

using Vertices = Family<DL_OP_VERTEX2, 2>;
using Normals = Family<DL_OP_NORMAL3, 3, Conversion::kNormalized>;
using TexCoords = Family<DL_OP_TEX_COORD1, 1>;

// The flag is kept as a GLboolean and not turned into a float, since the command behind the opcode
// takes a pointer to GLboolean.
void DlEdgeFlagv(const GLboolean* flag) { RecordVector<DL_OP_EDGE_FLAG>(std::array{*flag}); }
// Pointing at the parameter is enough, because DlEdgeFlagv copies the flag before it records or
// executes anything.
void DlEdgeFlag(GLboolean flag) { DlEdgeFlagv(&flag); }

template <typename T>
void DlRectv(const T* v1, const T* v2) {
  // RecordVector takes a single array, so the two corners are recorded here. Both go into one
  // record, and execution uses the converted copies through glRectfv for all four types.
  GlContext& ctx = CurrentContext();
  const Vec2 first = Floats<2>(v1);
  const Vec2 second = Floats<2>(v2);
  DlAppend(ctx, DL_OP_RECT, first, second);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glRectfv(first.data(), second.data());
}

template <typename T>
void InstallRect(void (*&scalarForm)(T, T, T, T), void (*&vectorForm)(const T*, const T*)) {
  // The temporary arrays live until the end of the full expression, hence throughout the call of
  // DlRectv, which copies them. Splitting the line so that only the pointers are kept would leave
  // them dangling.
  scalarForm = [](T x1, T y1, T x2, T y2) { DlRectv(std::array{x1, y1}.data(), std::array{x2, y2}.data()); };
  vectorForm = DlRectv<T>;
}

template <ListOpcode kOpcode, typename T>
void DlVertexAttrib4Nv(GLuint index, const T* v) {
  // The components are copied in their own type without conversion, because the commands of these
  // opcodes take integers. The index is the selector and so precedes them in the record.
  RecordVector<kOpcode>(std::array{v[kX], v[kY], v[kZ], v[kW]}, index);
}

template <ListOpcode kOpcode, typename T>
void InstallProgramParameter(void (*&scalarForm)(GLenum, GLuint, T, T, T, T),
                             void (*&vectorForm)(GLenum, GLuint, const T*)) {
  // Both forms end in the same float record with target and index ahead of the four values. The
  // lambdas capture nothing, which is what lets them become plain function pointers for the table.
  vectorForm = [](GLenum target, GLuint index, const T* v) { RecordVector<kOpcode>(Floats<4>(v), target, index); };
  scalarForm = [](GLenum target, GLuint index, T x, T y, T z, T w) {
    RecordVector<kOpcode>(Floats<4>(std::array{x, y, z, w}.data()), target, index);
  };
}

template <ListOpcode kOpcode, typename T>
void DlMatrix(const T* m) {
  // The element count comes from MatrixElements. The elements are recorded in the order given,
  // also for the transposed commands, whose own opcodes carry the difference.
  RecordVector<kOpcode>(Floats<std::tuple_size_v<MatrixElements>>(m));
}

// Makes `form` record what its float form does, which comes second only for the sake of its parameter types.
template <ListOpcode kOpcode, typename... Given, typename... Recorded>
void InstallAsFloatForm(void (*&form)(Given...), void (*)(Recorded...)) {
  // Casts argument by argument to the types of the float form, so both forms need the same number
  // of parameters. For glPixelTransferi the name stays a GLenum and the GLint value becomes a
  // float, which gives the record that glPixelTransferf leaves.
  form = [](Given... arguments) { RecordPlain<kOpcode>(static_cast<Recorded>(arguments)...); };
}

void InstallStateCommands(DispatchTable& table) {
// The list is read a second time, now to fill slots. LIST_VECTOR is left undefined here, since
// vector commands need a conversion and are installed by the functions further down.
#define LIST_OPCODE(opcode, framing, target)
#define LIST_PLAIN(opcode, framing, command) table.command = RecordPlain<opcode>;
#include "opengl/dlist/compile/opcodes.inc"
  table.glCallList = RecordPlain<DL_OP_CALL_LIST>;

  // The second slot is passed for its type, and its current value is ignored, so these lines do
  // not depend on the float forms having been installed.
  InstallAsFloatForm<DL_OP_ROTATE>(table.glRotated, table.glRotatef);
  InstallAsFloatForm<DL_OP_SCALE>(table.glScaled, table.glScalef);
  InstallAsFloatForm<DL_OP_TRANSLATE>(table.glTranslated, table.glTranslatef);
  InstallAsFloatForm<DL_OP_MAP_GRID1>(table.glMapGrid1d, table.glMapGrid1f);
  InstallAsFloatForm<DL_OP_MAP_GRID2>(table.glMapGrid2d, table.glMapGrid2f);
  InstallAsFloatForm<DL_OP_PIXEL_TRANSFER>(table.glPixelTransferi, table.glPixelTransferf);
  InstallAsFloatForm<DL_OP_PN_TRIANGLES>(table.glPNTrianglesiZRV, table.glPNTrianglesfZRV);
  InstallAsFloatForm<DL_OP_VERTEX_BLEND_ENV>(table.glVertexBlendEnviZRV, table.glVertexBlendEnvfZRV);
}

void InstallVertexAttributes(DispatchTable& table) {
  InstallVertexFamily<Vertices>(table);
  InstallNormalFamily<Normals>(table);
  InstallTexCoordFamily<TexCoords>(table);
  // The three-component opcode comes first, and the four-component forms take the one after it.
  // Integer colours are normalised on the way, which positions and texture coordinates are not.
  InstallColorFamily<Family<DL_OP_COLOR3, 3, Conversion::kNormalized>>(table);
  InstallSecondaryColorFamily<Family<DL_OP_SECONDARY_COLOR3, 3, Conversion::kNormalized>>(table);
  InstallIndexFamily<Family<DL_OP_INDEX, 1>>(table);
  // One opcode covers the float and the double forms, as both are stored as a single float.
  InstallForms<Family<DL_OP_FOG_COORD, 1>>(table.glFogCoordfEXT, table.glFogCoordfvEXT);
  InstallForms<Family<DL_OP_FOG_COORD, 1>>(table.glFogCoorddEXT, table.glFogCoorddvEXT);
  table.glEdgeFlag = DlEdgeFlag;
  table.glEdgeFlagv = DlEdgeFlagv;

  using UnitTexCoords = IndexedFamily<DL_OP_MULTI_TEX_COORD1, 1>;
  using StreamVertices = IndexedFamily<DL_OP_VERTEX_STREAM2, 2>;
  using StreamNormals = IndexedFamily<DL_OP_NORMAL_STREAM3, 3, Conversion::kNormalized>;
  // Unit 0 and stream 0 are diverted to the ordinary families, so the records of glTexCoord and of
  // glMultiTexCoord on GL_TEXTURE0 are indistinguishable.
  InstallMultiTexCoordFamily<SelectingFamily<GL_TEXTURE0, TexCoords, UnitTexCoords>>(table);
  InstallVertexStreamFamily<SelectingFamily<GL_VERTEX_STREAM0_ZRV, Vertices, StreamVertices>>(table);
  InstallNormalStreamFamily<SelectingFamily<GL_VERTEX_STREAM0_ZRV, Normals, StreamNormals>>(table);

  // The two families share their opcodes and differ in the conversion alone. Once the values are
  // floats, nothing in the record tells whether they were normalised.
  InstallGenericAttributeFamily<IndexedFamily<DL_OP_VERTEX_ATTRIB1, 1>,
                                IndexedFamily<DL_OP_VERTEX_ATTRIB1, 1, Conversion::kNormalized>>(table);
  // The GLint and GLuint normalised forms have opcodes of their own and keep their integers, as a
  // float cannot represent every 32-bit value exactly.
  table.glVertexAttrib4NivARB = DlVertexAttrib4Nv<DL_OP_VERTEX_ATTRIB4N>;
  table.glVertexAttrib4NuivARB = DlVertexAttrib4Nv<DL_OP_VERTEX_ATTRIB4NU>;
}

void InstallPositions(DispatchTable& table) {
  using RasterPositions = Family<DL_OP_RASTER_POS2, 2>;
  // InstallForms receives no component count. It has to follow from the parameters of the scalar
  // slot, because the pointer of the vector slot does not show it; the family then turns the count
  // into an opcode.
  InstallForms<RasterPositions>(table.glRasterPos2s, table.glRasterPos2sv);
  InstallForms<RasterPositions>(table.glRasterPos2i, table.glRasterPos2iv);
  InstallForms<RasterPositions>(table.glRasterPos2f, table.glRasterPos2fv);
  InstallForms<RasterPositions>(table.glRasterPos2d, table.glRasterPos2dv);
  InstallForms<RasterPositions>(table.glRasterPos3s, table.glRasterPos3sv);
  InstallForms<RasterPositions>(table.glRasterPos3i, table.glRasterPos3iv);
  InstallForms<RasterPositions>(table.glRasterPos3f, table.glRasterPos3fv);
  InstallForms<RasterPositions>(table.glRasterPos3d, table.glRasterPos3dv);
  InstallForms<RasterPositions>(table.glRasterPos4s, table.glRasterPos4sv);
  InstallForms<RasterPositions>(table.glRasterPos4i, table.glRasterPos4iv);
  InstallForms<RasterPositions>(table.glRasterPos4f, table.glRasterPos4fv);
  InstallForms<RasterPositions>(table.glRasterPos4d, table.glRasterPos4dv);

  using WindowPositions = Family<DL_OP_WINDOW_POS2, 2>;
  // Counting starts at two components again, so the three-component forms use the opcode right
  // after DL_OP_WINDOW_POS2.
  InstallForms<WindowPositions>(table.glWindowPos2sARB, table.glWindowPos2svARB);
  InstallForms<WindowPositions>(table.glWindowPos2iARB, table.glWindowPos2ivARB);
  InstallForms<WindowPositions>(table.glWindowPos2fARB, table.glWindowPos2fvARB);
  InstallForms<WindowPositions>(table.glWindowPos2dARB, table.glWindowPos2dvARB);
  InstallForms<WindowPositions>(table.glWindowPos3sARB, table.glWindowPos3svARB);
  InstallForms<WindowPositions>(table.glWindowPos3iARB, table.glWindowPos3ivARB);
  InstallForms<WindowPositions>(table.glWindowPos3fARB, table.glWindowPos3fvARB);
  InstallForms<WindowPositions>(table.glWindowPos3dARB, table.glWindowPos3dvARB);

  using EvalCoords = Family<DL_OP_EVAL_COORD1, 1>;
  // One and two coordinates are neighbouring opcodes of the same family, with doubles narrowed to
  // floats in both.
  InstallForms<EvalCoords>(table.glEvalCoord1f, table.glEvalCoord1fv);
  InstallForms<EvalCoords>(table.glEvalCoord1d, table.glEvalCoord1dv);
  InstallForms<EvalCoords>(table.glEvalCoord2f, table.glEvalCoord2fv);
  InstallForms<EvalCoords>(table.glEvalCoord2d, table.glEvalCoord2dv);

  InstallRect(table.glRects, table.glRectsv);
  InstallRect(table.glRecti, table.glRectiv);
  InstallRect(table.glRectf, table.glRectfv);
  InstallRect(table.glRectd, table.glRectdv);
}

void InstallMatricesAndParameters(DispatchTable& table) {
  // The float and double forms of a matrix command share an opcode, and T follows from the slot
  // that is assigned to.
  table.glLoadMatrixf = DlMatrix<DL_OP_LOAD_MATRIX>;
  table.glLoadMatrixd = DlMatrix<DL_OP_LOAD_MATRIX>;
  table.glMultMatrixf = DlMatrix<DL_OP_MULT_MATRIX>;
  table.glMultMatrixd = DlMatrix<DL_OP_MULT_MATRIX>;
  table.glLoadTransposeMatrixfARB = DlMatrix<DL_OP_LOAD_TRANSPOSE_MATRIX>;
  table.glLoadTransposeMatrixdARB = DlMatrix<DL_OP_LOAD_TRANSPOSE_MATRIX>;
  table.glMultTransposeMatrixfARB = DlMatrix<DL_OP_MULT_TRANSPOSE_MATRIX>;
  table.glMultTransposeMatrixdARB = DlMatrix<DL_OP_MULT_TRANSPOSE_MATRIX>;

  // The opcode alone separates environment from local parameters; target, index and the four
  // floats are laid out alike in both records.
  constexpr ListOpcode kEnv = DL_OP_PROGRAM_ENV_PARAMETER4;
  constexpr ListOpcode kLocal = DL_OP_PROGRAM_LOCAL_PARAMETER4;
  InstallProgramParameter<kEnv>(table.glProgramEnvParameter4fARB, table.glProgramEnvParameter4fvARB);
  InstallProgramParameter<kEnv>(table.glProgramEnvParameter4dARB, table.glProgramEnvParameter4dvARB);
  InstallProgramParameter<kLocal>(table.glProgramLocalParameter4fARB, table.glProgramLocalParameter4fvARB);
  InstallProgramParameter<kLocal>(table.glProgramLocalParameter4dARB, table.glProgramLocalParameter4dvARB);
}

}  // namespace

void InstallFixedCompileEntries(DispatchTable& table) {
  InstallStateCommands(table);
  InstallVertexAttributes(table);
  InstallPositions(table);
  InstallMatricesAndParameters(table);
}

}  // namespace zrv::gl
