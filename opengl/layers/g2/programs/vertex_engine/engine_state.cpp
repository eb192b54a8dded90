/*
 * Puts the current vertex shader on the vertex engine and keeps the engine's registers in step
 * with it. G2UpdateVertexShaderState enters program mode and binds the shader; G2BindVertexShader
 * places it, then sends control, program, constants, range, routing and input values;
 * G2LeaveVertexShaderMode ends the mode. The functions share the register shadow, the engine's
 * memory record and shaderEngine.active, which has to be set before a bind because variant values
 * are sent only while it is. Between vertices, variant values go into the command stream, or into
 * the staged batch on the vertex buffer path.
 */
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"

#include <array>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/staged_batch.h"
#include "opengl/layers/g2/draw/wrap.h"
#include "opengl/layers/g2/programs/vertex_engine/attribute_entries.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_registers.h"
#include "opengl/layers/g2/programs/vertex_engine/selection.h"
#include "opengl/layers/g2/state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The pointer is not tested here. G2VertexShaderRunsOnEngine tests it, so that check has to
// succeed before anything is placed.
G2VsMemoryRecord& MemoryOf(const GlContext& ctx) {
  return *static_cast<G2VsMemoryRecord*>(ctx.vertexShader->vsMemoryRecord);
}

// Every record that this context has placed must be uploaded again before it runs.
void ForgetPlacements(GlContext& ctx, const G2CompiledVertexShader* keep) {
  // Takes in the current record of each shader's cache and the records chained in its lists. One
  // that is reached both ways is merely cleared twice.
  for (const VertexShaderRecord* shader : ctx.vertexShader->vsTable->Shaders()) {
    G2CompiledShaderCache* cache = G2CacheOf(ctx, *shader);
    if (!cache) continue;
    if (cache->current && cache->current != keep) cache->current->resident = false;
    for (G2CompiledVertexShader* record : cache->lists) {
      for (; record; record = record->next) {
        if (record != keep) record->resident = false;
      }
    }
  }
}

void Place(GlContext& ctx, G2CompiledVertexShader& compiled) {
  // A resident record keeps its slots, so binding it again uses up no further memory.
  if (compiled.resident) return;
  // A restart may hand the new record slots that others still claim, so the others lose their
  // mark. The record itself is spared, as its mark was set a moment ago.
  if (G2PlaceVertexShader(MemoryOf(ctx), compiled)) ForgetPlacements(ctx, &compiled);
}

void WriteControl(GlContext& ctx, const VertexShaderRecord& shader) {
  TclShadow& tcl = G2(ctx).shadow.tcl;
  tcl.control |= kTclRunsProgram;
  light_control::Plain::Set(tcl.lightControl[0], 0);
  // The flag is the reverse of the answer: it is set when the program does not supply the point
  // size.
  tcl_output::ShaderSize::Set(tcl.outputControl, !G2ProgramSizesPoints(ctx, shader));
  // The number reserved has to match the five writes below, of which the wait comes first.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(5));
  out.Write(kEngineWait, kEngineWaitProgram);
  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, tcl.control);
  out.Write(light_control::kRegister, tcl.lightControl[0]);
  out.Write(tcl_output::kRegister, tcl.outputControl);
}

void WriteRange(GlContext& ctx, const G2CompiledVertexShader& compiled) {
  std::array<uint32_t, 2>& range = G2(ctx).shaderEngine.range;
  // These are logical slots and not bank addresses. A program at slot 50 with 20 instructions and
  // its position instruction at 12 gives first 50, position 62 and last 69.
  range[0] = program_range::First::Encode(compiled.programStart) |
             program_range::Position::Encode(compiled.programStart + compiled.positionInstruction) |
             program_range::Last::Encode(compiled.programEnd);
  // The constant fields are set within the kept word, so its other bits survive from one bind to
  // the next.
  constant_range::Base::Set(range[1], compiled.constantBase);
  constant_range::Count::Set(range[1], compiled.constantVectorCount);
  ReservePackets(ctx, PacketWords(2)).Write(program_range::kRegister, range);
}

void EmitPackets(GlContext& ctx, uint32_t (*writer)(const G2CompiledVertexShader&, std::span<uint32_t>),
                 const G2CompiledVertexShader& compiled) {
  // The first call has no room to write and so answers the size; the second fills exactly that
  // many reserved words. The record must not change between the two.
  const uint32_t words = writer(compiled, {});
  if (words == 0) return;
  PacketWriter out = ReservePackets(ctx, words);
  writer(compiled, {out.Skip(words), words});
}

uint32_t RowsOf(const VsSymbol& symbol) { return symbol.dataType == GL_MATRIX_EXT ? 4 : 1; }
uint32_t LanesOf(const VsSymbol& symbol) { return symbol.dataType == GL_SCALAR_EXT ? 1 : 4; }

// The lanes of one row: a matrix is kept by columns.
Vec4 RowOf(const VsSymbol& symbol, uint32_t row) {
  Vec4 value{};
  const uint32_t rows = RowsOf(symbol);
  // Row 1 of a matrix takes elements 1, 5, 9 and 13. A scalar fills x, and the remaining lanes
  // stay 0.
  for (uint32_t lane = 0; lane < LanesOf(symbol); ++lane) value[lane] = symbol.value[rows == 1 ? lane : row + 4 * lane];
  return value;
}

// A value given between the vertices of a staged primitive waits for the next vertex, which takes it along.
bool StageValue(GlContext& ctx, const VsSymbol& symbol) {
  StagedBatch& batch = *G2(ctx).staged;
  bool staged = false;
  for (uint32_t i = 0; i < batch.inputCount; ++i) {
    StagedInput& input = batch.inputs[i];
    // The address of the symbol's value serves as the key. A matrix has four inputs with the same
    // key, so the search goes on after the first match.
    if (input.key != symbol.value) continue;
    input.current = RowOf(symbol, input.row);
    staged = true;
  }
  return staged;
}

// The shader has to be the current one, compared by address: a value set on another shader must
// not overwrite the registers of the one that runs.
bool EngineRuns(const GlContext& ctx, const VertexShaderRecord& shader) {
  return G2(ctx).shaderEngine.active && shader.hardwareCapable && &shader == &CurrentVertexShader(ctx) &&
         G2CurrentCompiled(ctx, shader) != nullptr;
}

// Inside glBegin the layer keeps room behind the stream's end for the largest value, and carries the primitive into
// the next stream after it; a re-emission reserves its room first.
void EmitValue(GlContext& ctx, const VertexShaderRecord& shader, const VsSymbol& symbol, bool betweenVertices) {
  const G2VsRegisterRecord* registers = RegistersOf(symbol);
  const G2State& state = G2(ctx);
  // A first header of 0 means that the symbol has no register to be written to.
  if (!registers || !EngineRuns(ctx, shader) || registers->headers[0] == 0) return;
  const float* v = symbol.value;
  const uint32_t rows = RowsOf(symbol);
  const uint32_t lanes = LanesOf(symbol);
  const bool inside = betweenVertices && ctx.validation->BeginMode == BeginState::kInsidePrimitive;
  // A value that was not staged falls through and is written into the stream.
  if (inside && state.vertexBufferPath && StageValue(ctx, symbol)) return;
  // One header goes before each row, so a matrix needs 4 * (1 + 4) = 20 words, a vector 5 and a
  // scalar 2.
  PacketWriter out = inside ? StreamWriter(ctx) : ReservePackets(ctx, rows * (1 + lanes));
  for (uint32_t row = 0; row < rows; ++row) {
    out.Put(registers->headers[row]);
    for (uint32_t lane = 0; lane < lanes; ++lane) out.Put(rows == 1 ? v[lane] : v[row + 4 * lane]);
  }
  // The limit is tested once the whole value is in the stream, so a wrap cannot split a matrix
  // between its rows.
  if (inside && ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) {
    state.wrapImmediatePrimitive(ctx);
  }
}

// The value is stored in the input map whether or not the engine runs the shader. The procedure
// for four values serves for scalars and matrices too, since the store goes by the symbol's type.
void EmitVariant(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  G2StoreVariantValue4(ctx, shader, symbol);
  EmitValue(ctx, shader, symbol, true);
}

// Variants set before the bind have not reached the registers, so a bind sends their present
// values. These go into reserved packets, not into a primitive, hence the false.
void EmitUnboundVariants(GlContext& ctx, const VertexShaderRecord& shader) {
  for (const VsSymbol& symbol : shader.symbols.All()) {
    if (symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked) {
      EmitValue(ctx, shader, symbol, false);
    }
  }
}

// One value to the register that it fills, whole: a colour, a vector or a single float.
template <typename Value>
void WriteRegister(Register at, const Value& value) {
  // The size of the value's type decides the packet at compile time, and a type of any size but
  // one or four words does not compile. The cast keeps the bits of the floats unchanged.
  constexpr size_t kWords = sizeof(Value) / sizeof(uint32_t);
  static_assert(kWords == 1 || kWords == 4);
  const auto words = std::bit_cast<std::array<uint32_t, kWords>>(value);
  if constexpr (kWords == 1) {
    G2EmitRegisterWrite1(RegistersHeader(at, kWords), words.data());
  } else {
    G2EmitRegisterWrite4(RegistersHeader(at, kWords), words.data());
  }
}

// The material values that the program reads go to the registers of its inputs.
void EmitMaterials(const GlContext& ctx, const VertexShaderRecord& shader, const G2CompiledVertexShader& compiled) {
  const auto& read = compiled.inputRead;
  const auto& [front, back] = ctx.faceMaterials->materials;
  namespace values = g2::input_values;
  using g2::color_select::Face;
  using g2::color_select::MaterialColor;
  constexpr auto Material = values::MaterialRegister;
  const auto colour = [&](G2InputRead entry, Register at, const Color& value) {
    if (read[entry]) WriteRegister(at, value);
  };
  // A shader that takes the vertex colour does not get the front emission here, so the material
  // does not overwrite that input.
  if (!shader.inputMask.Has(VsInput::kColor))
    colour(G2_READ_INPUT2, Material(Face::kFront, MaterialColor::kEmission), front.emission);
  // The fixed functions' front ambient colour may have taken the secondary colour's register in the meantime, and
  // their back emission the last unit's coordinates'. The secondary colour's alpha is 0, as its entries write it.
  const Color& secondary = ctx.current->secondaryColor;
  colour(G2_READ_INPUT3, Material(Face::kFront, MaterialColor::kAmbient),
         shader.inputMask.Has(VsInput::kSecondaryColor) ? Color{secondary[0], secondary[1], secondary[2], 0.0f}
                                                        : front.ambient);
  colour(G2_READ_INPUT4, Material(Face::kFront, MaterialColor::kDiffuse), front.diffuse);
  colour(G2_READ_INPUT5, Material(Face::kFront, MaterialColor::kSpecular), front.specular);
  colour(G2_READ_BACK_EMISSION, Material(Face::kBack, MaterialColor::kEmission), back.emission);
  constexpr auto kLastUnit = static_cast<G2InputRead>(G2_READ_TEXCOORD0 + 5);
  // Input 11 serves both the back emission and the sixth unit's coordinates. A program that reads
  // the back emission gets that, and the coordinates are sent only otherwise.
  if (!read[G2_READ_BACK_EMISSION]) colour(kLastUnit, TexCoordRegister(5), ctx.current->texCoords[5]);
  // Input 12 is shared in the same way: where the weights are read, the back ambient colour is
  // left out and the weights are written at the end.
  if (!read[G2_READ_WEIGHT]) colour(G2_READ_INPUT12, Material(Face::kBack, MaterialColor::kAmbient), back.ambient);
  colour(G2_READ_INPUT13, Material(Face::kBack, MaterialColor::kDiffuse), back.diffuse);
  colour(G2_READ_INPUT14, Material(Face::kBack, MaterialColor::kSpecular), back.specular);
  if (read[G2_READ_INPUT15Z]) WriteRegister(kFrontShininess, front.shininess);
  if (read[G2_READ_INPUT15W]) WriteRegister(kBackShininess, back.shininess);
  // The attributes whose entries write them only while such a program is bound.
  if (read[G2_READ_FOG_COORD]) WriteRegister(kFogFactor, ctx.current->fogCoord);
  if (read[G2_READ_WEIGHT]) WriteRegister(kShaderWeights, ctx.current->weights);
}

}  // namespace

// A shader that belongs to a vertex program must write the size and also have the point size
// enable set; for other shaders, writing it is enough.
bool G2ProgramSizesPoints(const GlContext& ctx, const VertexShaderRecord& shader) {
  return shader.writesPointSize &&
         (!shader.ownedByProgram || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgramPointSize));
}

bool G2VertexShaderRunsOnEngine(GlContext& ctx) {
  // Without the record of the engine's memory, which the context could not have, nothing can be placed there.
  if (!ctx.vertexShader->vsMemoryRecord) return false;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  if (!G2SelectCompiledVertexShader(ctx, shader)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  const G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  // An empty program is turned away here because its last slot would lie before its first.
  if (!compiled || !shader.hardwareCapable || compiled->instructionCount == 0) return false;
  return true;
}

// Placing comes first, since the upload, the constants and the range all use the slots that it
// assigns. The program and the constants are sent on each bind, even when the record was already
// resident.
void G2BindVertexShader(GlContext& ctx, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  Place(ctx, compiled);
  WriteControl(ctx, shader);
  G2UploadVertexProgram(ctx, compiled);
  G2EmitVertexShaderConstants(ctx, shader, compiled);
  WriteRange(ctx, compiled);
  G2EmitVertexRouting(ctx, compiled);
  EmitMaterials(ctx, shader, compiled);
  EmitUnboundVariants(ctx, shader);
}

void G2UpdateVertexShaderState(GlContext& ctx) {
  G2State& state = G2(ctx);
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  if (!compiled) return;
  if (!state.shaderEngine.active) {
    // The fixed functions keep their constants in the same memory.
    MemoryOf(ctx) = {.positionAnalysis = MemoryOf(ctx).positionAnalysis};
    // No record is spared, so the bind below gives even the current shader new slots.
    ForgetPlacements(ctx, nullptr);
    // This has to precede the bind, whose last step sends the variants only while the engine is
    // active.
    state.shaderEngine.active = true;
  }
  G2BindVertexShader(ctx, shader, *compiled);
  G2InstallVertexShaderAttributeEntries(ctx, *compiled);
}

void G2LeaveVertexShaderMode(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  // The run bit is cleared and sent even if the engine was not active; the rest of the clean-up
  // applies to an active one.
  tcl.control &= ~kTclRunsProgram;
  {
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
    out.Write(kTclSelect, 0u);
    out.Write(tcl_control::kRegister, tcl.control);
  }
  if (!state.shaderEngine.active) return;
  // Clears the active flag together with the kept range, so the next G2UpdateVertexShaderState
  // starts the memory afresh.
  state.shaderEngine = {};
  // This changes the shadow alone and writes no register here; tclReemit is raised along with it.
  tcl_output::ShaderSize::Set(tcl.outputControl, true);
  state.tclReemit = true;
}

void G2EmitVertexShaderState(GlContext& ctx) {
  if (!G2(ctx).shaderEngine.active) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  // Nothing is sent for a record that has lost its slots. For a resident one, Place returns at
  // once, so sending the state again cannot restart the memory.
  if (G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader); compiled && compiled->resident) {
    G2BindVertexShader(ctx, shader, *compiled);
  }
}

void G2UploadVertexProgram(GlContext& ctx, const G2CompiledVertexShader& compiled) {
  EmitPackets(ctx, G2WriteProgramPackets, compiled);
}

void G2EmitVertexShaderConstants(GlContext& ctx, const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  if (compiled.constantVectorCount == 0) return;
  // The image is filled from the symbols first and the values that follow state come second, so
  // the fresh state is what the upload sends.
  G2LoadConstantImage(shader, compiled);
  G2RefreshBoundConstants(ctx, shader, compiled);
  WriteRegisters(ctx, kTclSelect, 0u);
  EmitPackets(ctx, G2WriteConstantPackets, compiled);
}

void G2EmitVertexRouting(GlContext& ctx, const G2CompiledVertexShader& compiled) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  // Words 0 and 1 are the input format, 2 and 3 the output format, 4 the output routing and 5 the
  // colour sources. They go into the shadow as well as to the registers, so that both agree.
  const auto& w = compiled.routing;
  tcl.inputFormat = {w[0], w[1]};
  tcl.outputFormat = {w[2], w[3]};
  tcl.outputRouting[0] = w[4];
  tcl.colorSourceSelect = w[5];
  uint32_t& fog = state.shadow.fogControl;
  // With fog disabled the source field keeps its earlier value, but the register is still written
  // below.
  if (ctx.fogEnables->Has(FogEnable::kFog)) {
    const bool written = compiled.outputWritten[G2_OUT_FOG];
    program_fog::Source::Set(fog, written ? program_fog::kFromProgram : program_fog::kFromDepth);
  }
  // Two packets of two words and three of one, matching the five writes below.
  PacketWriter out = ReservePackets(ctx, 2 * PacketWords(2) + 3 * PacketWords(1));
  out.Write(input_format::kRegister, tcl.inputFormat);
  out.Write(output_format::kRegister, tcl.outputFormat);
  out.Write(kOutputRouting, w[4]);
  out.Write(color_select::kRegister, w[5]);
  out.Write(fog_control::kRegister, fog);
}

void G2StageVariantInputs(GlContext& ctx) {
  StagedBatch& batch = *G2(ctx).staged;
  // The count is cleared before the lock is tried, so a failure leaves no inputs of an earlier
  // shader behind. StageValue then finds no match, and values go into the stream.
  batch.inputCount = 0;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  if (!EngineRuns(ctx, shader)) return;
  for (const VsSymbol& symbol : shader.symbols.All()) {
    const G2VsRegisterRecord* registers = RegistersOf(symbol);
    if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || symbol.valueLocked || !registers ||
        registers->headers[0] == 0) {
      continue;
    }
    // One that does not fit goes on being written between the vertices.
    const uint32_t rows = RowsOf(symbol);
    // A matrix is staged with all four rows or not at all. The search carries on, so with three
    // places left a matrix is passed over but a later vector still fits.
    if (batch.inputCount + rows > batch.inputs.size()) continue;
    for (uint32_t row = 0; row < rows; ++row) {
      StagedInput& input = batch.inputs[batch.inputCount++];
      input.header = registers->headers[row];
      input.lanes = LanesOf(symbol);
      // StageValue finds the input again by this address, and the row tells it which lanes of a
      // matrix to take.
      input.key = symbol.value;
      input.row = row;
      // The input starts with the value held now, so vertices that come before any change have one
      // to take.
      input.current = RowOf(symbol, row);
    }
  }
}

// The three variant procedures are alike, because the number of rows and lanes sent follows from
// the symbol's data type.
void G2EmitVariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  EmitVariant(ctx, shader, symbol);
}
void G2EmitVariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  EmitVariant(ctx, shader, symbol);
}
void G2EmitVariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  EmitVariant(ctx, shader, symbol);
}

}  // namespace zrv::gl
