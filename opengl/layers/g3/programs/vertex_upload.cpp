/*
 * Brings the current vertex shader's compiled variant into the engine and keeps it up to date
 * there. The state update chooses a variant by its key and binds it; the bind places the code,
 * uploads the constants, writes the control words, fills the input registers and applies the
 * routes and output formats. Code and constant memory are handed out by counters that only move
 * forward, until a variant does not fit and both memories are emptied together. A shader that the
 * engine cannot run goes to the processor's path with setters that send nothing to the engine. The
 * routes, output counts and vertex size that a bind relies on are worked out by the build
 * functions near the end.
 */
#include "opengl/layers/g3/programs/vertex_upload.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/programs/engine_limits.h"
#include "opengl/layers/g3/programs/engine_words.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/shading/software/state_fetch.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kWordsPerVector = 4;
// Input register r is four registers a vector past the position's.
constexpr uint32_t kFirstInputRegister = vertex_input::kPosition4.index;
// A route is a stream's control half: four floats into input register r, perhaps the last one.
constexpr uint32_t kRouteFormatFourFloats = streams::kFourFloats;
constexpr uint32_t kRouteInputShift = streams::Destination::kShift;
constexpr uint32_t kRouteLast = streams::Last::kMask;
constexpr uint16_t kStraightSwizzle = streams::kSwizzleXyzw;
constexpr uint32_t kRouteRegisters = 21;
// Each route word holds two routes, one in each half.
constexpr uint32_t kMostRoutes = 2 * std::tuple_size_v<decltype(CompiledVertexShader::inputRoutes)>;
constexpr uint32_t kFrontShininess = 2;  // components of the packed-scalar register
constexpr uint32_t kBackShininess = 3;
constexpr uint32_t kVsPlacementResetBit = 0x8;  // of the vertex-shader dirty parts: empty both memories

Flags<VertexShaderPart>& DirtyParts(GlContext& ctx) { return ctx.dirty->DirtyVertexShaderParts; }

// Only shaders that this back end compiled have its variants; the front end's own forms are not touched.
bool CompiledHere(const GlContext& ctx) { return ctx.vertexShader->procs.CompileVertexShader == G3CompileVertexShader; }

// The bind, the constant refresh, the output setup and the array setup all ask this one question,
// so they agree on whether the engine or the processor runs the shader.
bool Placeable(const GlContext& ctx, const VertexShaderRecord& shader) {
  return shader.hardwareCapable && !ctx.path->SoftwareTransformActive;
}

Register InputRegister(uint32_t reg) { return Register{kFirstInputRegister + kWordsPerVector * reg}; }

// The bind, the constant refresh and the placement reset send this before memory that earlier
// vertices may still be reading is given new contents.
void FlushVertexState(GlContext& ctx) {
  ReservePackets(ctx, SingleRegisterWords(1)).Write(vertex_program::kReg08A1, uint32_t{0});
}

// Every variant of every shader of the table, in this context's slot.
template <typename Visit>
void ForEachVariant(GlContext& ctx, Visit visit) {
  const VertexShaderTable* table = ctx.vertexShader->vsTable;
  // A context without a shader table has nothing to visit.
  if (table == nullptr) return;
  for (VertexShaderRecord* shader : table->Shaders()) {
    if (shader == nullptr) continue;
    VertexShaderVariantSet* set = G3VariantSet(*shader, ctx.vertexShader->vsContextSlot);
    if (set == nullptr) continue;
    // The current variant need not hang in a bucket. Remembering whether it was met lets it be
    // visited once in either case.
    bool currentVisited = false;
    for (CompiledVertexShader* head : set->buckets) {
      // The link is read after the visit, so a visitor may change a variant but must not free it.
      for (CompiledVertexShader* variant = head; variant; variant = variant->nextVariant) {
        currentVisited |= variant == set->current;
        visit(*shader, *variant);
      }
    }
    if (set->current && !currentVisited) visit(*shader, *set->current);
  }
}

// Empties both memories: every variant is placed again when it is next bound.
void ResetPlacement(GlContext& ctx) {
  FlushVertexState(ctx);
  // The counters and the resident marks go together: a variant still marked resident after the
  // counters restart would have its code overwritten by the next one placed.
  if (VsPlacementCounters* counters = G3VsPlacement(ctx)) *counters = {};
  ForEachVariant(ctx, [](VertexShaderRecord&, CompiledVertexShader& variant) { variant.resident = false; });
}

bool Fits(const VsPlacementCounters& counters, const CompiledVertexShader& variant) {
  // Compares with the room that is left: with 10 places free, 10 instructions fit and 11 do not.
  // The unsigned differences cannot wrap, because the counters move on only after a fit or a
  // reset.
  return variant.instructionCount <= VS_CODE_ADDRESS_LIMIT - counters.nextInstruction &&
         variant.constantRegistersUsed <= VS_CONSTANT_ADDRESS_LIMIT - counters.nextConstant;
}

// First fit from the start; what does not fit empties the memories, which hold any one variant whole.
void Place(GlContext& ctx, CompiledVertexShader& variant) {
  VsPlacementCounters* counters = G3VsPlacement(ctx);
  // Without counters nothing is placed, and the variant stays not resident.
  if (counters == nullptr) return;
  if (!Fits(*counters, variant)) ResetPlacement(ctx);
  variant.codeStart = counters->nextInstruction;
  // The end is the last instruction itself: 5 instructions from 20 end at 24. An empty variant
  // ends where it starts, since 0 - 1 would wrap.
  variant.codeEnd = counters->nextInstruction + std::max(variant.instructionCount, 1u) - 1;
  // Kept relative to the start of the constant area; G3UploadVertexShaderConstants adds the start
  // again when it sets the write index.
  variant.constantBase = counters->nextConstant - VS_CONSTANT_ADDRESS_BASE;
  counters->nextInstruction += variant.instructionCount;
  counters->nextConstant += variant.constantRegistersUsed;
  // Needs codeStart from above. The constants are not sent here, because the bind uploads them
  // whether the variant was just placed or was resident already.
  G3UploadVertexShaderCode(ctx, variant);
  variant.resident = true;
}

// The constants that the application set, into the shadow.
void CopyConstantSymbols(GlContext& ctx, VertexShaderRecord& shader, const CompiledVertexShader& variant) {
  // The list holds indices into the shader's symbols, and the value's type picks the copy: one
  // float, four, or the sixteen of a matrix.
  for (const uint32_t index : variant.constantSymbols.Span()) {
    const VsSymbol& symbol = shader.symbols[index];
    switch (symbol.dataType) {
      case GL_SCALAR_EXT: G3VsSetVariant1(ctx, shader, symbol); break;
      case GL_VECTOR_EXT: G3VsSetVariant4(ctx, shader, symbol); break;
      default: G3VsSetVariant16(ctx, shader, symbol); break;
    }
  }
}

void WriteControls(GlContext& ctx, const CompiledVertexShader& variant) {
  using namespace vertex_program;
  PacketWriter out = ReservePackets(ctx, PacketWords(3));
  RegisterShadow& shadow = G3(ctx).registerShadow;
  // A view of three consecutive shadow registers, so the changes below land in the shadow and the
  // packet repeats exactly what it then holds.
  std::span<uint32_t, 3> control(&shadow[kControl], 3);
  // The three fields are cleared before the new values are OR-ed in; the other bits of the word
  // are kept.
  control[0] &= ~(LowField::kMask | FirstField::kMask | LastInstruction::kMask);
  // The compile counts instructions from the variant's own start, while the engine wants addresses
  // in code memory: with codeStart 20 a last position write at 4 becomes 24.
  control[0] |= LowField::Encode(variant.codeStart) |
                FirstField::Encode(variant.codeStart + variant.lastPositionWrite) |
                LastInstruction::Encode(variant.codeEnd);
  LowField::Set(control[2], variant.codeStart + variant.lastInputRead);
  control[1] &= ~(LowByte::kMask | ThirdByte::kMask);
  // The second word gives the window of constants: where it starts, relative to the constant area,
  // and how many registers it has.
  control[1] |= LowByte::Encode(variant.constantBase) | ThirdByte::Encode(variant.constantRegistersUsed);
  out.Put(RegistersHeader(kControl, 3));
  out.PutWords(control);
}

void EngineControl(GlContext& ctx, const CompiledVertexShader& variant) {
  G3EmitVertexEngineControl(ctx, variant.inputRegisterCount, variant.outputCount, variant.temporariesUsed);
}

// The hardware setters send a value to its input register besides what the software ones do, so
// they may be installed only while the engine runs the shader.
void InstallSetters(GlContext& ctx, bool hardware) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  procs.VsSetConstant1 = hardware ? G3VsSetConstant1 : G3VsSetConstant1Software;
  procs.VsSetConstant4 = hardware ? G3VsSetConstant4 : G3VsSetConstant4Software;
  procs.VsSetConstant16 = hardware ? G3VsSetConstant16 : G3VsSetConstant16Software;
}

// A variant's value goes to the input register that the compile gave it: the engine keeps it for every vertex. It is
// written first, into the room that every stream keeps behind its limit; a stream filled by it is handed on carrying
// the open primitive, since variants come between the vertices of one.
void SendVariant(GlContext& ctx, const VsSymbol& symbol) {
  const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
  // The compile gave this symbol no register, so no shader code reads it.
  if (registers == nullptr) return;
  const std::span<const float> value = symbol.Value();
  PacketWriter out = StreamWriter(ctx);
  switch (symbol.dataType) {
    case GL_SCALAR_EXT:
      // The header is prepared by the compile; zero means that there is nothing to send.
      if (registers->sendHeader == 0) return;
      out.Put(registers->sendHeader, value[0]);
      break;
    case GL_VECTOR_EXT:
      if (registers->sendHeader == 0) return;
      out.Put(registers->sendHeader);
      out.Put(value[0], value[1], value[2], value[3]);
      break;
    default:
      for (uint32_t row = 0; row < 4; ++row) {
        // The matrix lies in memory by columns while the engine takes rows: row 1 is made of
        // values 1, 5, 9 and 13.
        out.Write(InputRegister(registers->rows[row]), value[row], value[4 + row], value[8 + row], value[12 + row]);
      }
      break;
  }
  G3AfterImmediatePacket(ctx);
}

// The bind, the re-emission and the count of a vertex's dwords all use this test. A change here
// changes both what is sent and the room reckoned for it.
bool IsApplicationVariant(const VsSymbol& symbol) {
  return symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked;
}

// The GL values of the colour-class inputs and the shininess that the variant reads through its bound variants.
void SendBoundInputs(GlContext& ctx, const VertexShaderRecord& shader, const CompiledVertexShader& variant) {
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  const auto& front = faceMaterials.materials[kFrontFace];
  const auto& back = faceMaterials.materials[kBackFace];
  // The first colour input takes what the colour register holds: the emission in the colour's place.
  if (G3EmissionTakesColorInput(shader, variant)) WriteRegisters(ctx, vertex_input::kColor, front.emission);
  // Slot 0 is the colour input dealt with above, so the loop starts behind it.
  for (uint32_t slot = 1; slot < kVsColorSlots; ++slot) {
    if (!variant.usesColorSlot[slot]) continue;
    Vec4 value;
    switch (slot) {
      // The same slot means two things: a program reads the secondary colour here, any other
      // shader the front material's ambient colour.
      case 1: value = shader.ownedByProgram ? ctx.current->secondaryColor : front.ambient; break;
      case 2: value = front.diffuse; break;
      case 3: value = front.specular; break;
      case 4: value = back.emission; break;
      case 5: value = back.ambient; break;
      case 6: value = back.diffuse; break;
      default: value = back.specular; break;
    }
    WriteRegisters(ctx, InputRegister(variant.colorSlotInputRegister[slot]), value[0], value[1], value[2], value[3]);
  }
  // Both shininess values share one register, in its third and fourth components. Each is written
  // alone, so the rest of the register keeps its contents.
  const Register packed = InputRegister(variant.packedScalarInputRegister);
  if (variant.usesFrontShininess) WriteRegisters(ctx, Register{packed.index + kFrontShininess}, front.shininess);
  if (variant.usesBackShininess) WriteRegisters(ctx, Register{packed.index + kBackShininess}, back.shininess);
}

// Places the route in the half of the word that it falls in.
void SetRoute(CompiledVertexShader& variant, uint32_t index, uint32_t route) {
  // Two routes share a word: index 5 lies in word 2, in the high half. The swizzle goes to the
  // same half of its own array, so the two always describe one stream.
  streams::SetStreamHalf(variant.inputRoutes[index / 2], index, route);
  streams::SetStreamHalf(variant.inputSwizzles[index / 2], index, kStraightSwizzle);
}

}  // namespace

bool G3EmissionTakesColorInput(const VertexShaderRecord& shader, const CompiledVertexShader& variant) {
  // An unused first slot leaves the colour register free of any emission.
  if (!variant.usesColorSlot[0]) return false;
  const VsSymbol* bound = G3FindBoundVariantForInput(shader.symbols, variant.colorSlotInputRegister[0]);
  // The emission belongs there only when some variant is bound to that input under a key other
  // than the colour's.
  return bound != nullptr && bound->bindingKey != VS_BIND_COLOR;
}

void G3UpdateVertexShaderState(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  {
    // The inner block drops the lock before the dirty parts are cleared. If the lock is not
    // obtained the function returns with them still set, so the work is done by a later call.
    const HardwareLock lock(ctx.SharesObjects);
    if (!lock) return;
    VertexShaderRecord& shader = CurrentVertexShader(ctx);
    Flags<VertexShaderPart>& dirty = DirtyParts(ctx);
    if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
      // Done before any bind below, which then finds the variant not resident and places it again.
      if ((dirty.ToWord() & kVsPlacementResetBit) != 0) ResetPlacement(ctx);
      CompiledVertexShader* before = G3CurrentVariant(ctx, shader);
      if (shader.hardwareCapable && before != nullptr) {
        // The key is computed anew from the present state, so a state change that affects the code
        // shows up as a difference from the key of the variant in use.
        const uint32_t key = G3ComputeVariantKey(ctx, *before);
        // Besides a new key, a variant is replaced when it was marked for it or when its
        // instruction count no longer matches the shader's.
        const bool changed = key != before->variantKey || before->needsRecompile ||
                             before->instructionCount != shader.counts.instructions;
        if (changed) {
          G3SelectVertexShaderVariant(ctx, shader);
          // A newly selected variant has a constant shadow of its own. Marking the bound state
          // dirty makes the upload inside the bind fetch the GL state into it.
          dirty |= Flags<VertexShaderPart>{VertexShaderPart::kConstants, VertexShaderPart::kBoundState};
          G3BindVertexShader(ctx);
        } else if (dirty.Has(VertexShaderPart::kBinding)) {
          G3BindVertexShader(ctx);
        } else if (dirty.Any({VertexShaderPart::kConstants, VertexShaderPart::kBoundState})) {
          // The variant stays and so do its place and controls; only the constants are sent again.
          // The two branches above need no such step, as a bind uploads the constants too.
          FlushVertexState(ctx);
          G3UploadVertexShaderConstants(ctx, shader);
        }
      }
    } else if (CompiledVertexShader* current = G3CurrentVariant(ctx, shader);
               shader.hardwareCapable && current != nullptr && current->needsRecompile) {
      // With vertex shading off, a variant marked for it is still compiled again, but nothing is
      // bound.
      G3SelectVertexShaderVariant(ctx, shader);
    }
  }
  // Cleared last, because the constants upload above reads the bound-state bit to decide whether
  // to fetch.
  DirtyParts(ctx) = {};
}

void G3UpdateVertexShaderStateNonTcl(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  // Kept to be compared with the variant after the selection; the same pointer means that nothing
  // has to be bound.
  CompiledVertexShader* before = G3CurrentVariant(ctx, shader);
  if (before == nullptr) return;
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    // With vertex shading off, only a variant that was marked is compiled again.
    if (before->needsRecompile) G3SelectVertexShaderVariant(ctx, shader);
    return;
  }
  G3SelectVertexShaderVariant(ctx, shader);
  if (G3CurrentVariant(ctx, shader) == before) return;
  // While the processor transforms the vertices, the engine runs the pass-through program, and a
  // change of variant calls for binding it anew.
  if (ctx.path->SoftwareTransformActive) G3BindPassThroughVertexProgram(ctx);
}

// Takes no lock of its own: G3UpdateVertexShaderState calls it with the lock held. The order
// inside matters, as the placement sets the addresses that the constants upload and the control
// words use.
void G3BindVertexShader(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr || !Placeable(ctx, shader)) {
    // The processor shades; the variants' values go to the input table that it reads.
    SwSetupProgramVertexPath(ctx);
    InstallSetters(ctx, false);
    return;
  }
  // A variant that is still resident keeps its addresses, so changing back to it uploads no code.
  if (!variant->resident) Place(ctx, *variant);
  if (!variant->constantShadow.empty()) {
    // The application's constants go into the shadow first, since the upload below copies the
    // shadow as a whole.
    CopyConstantSymbols(ctx, shader, *variant);
    FlushVertexState(ctx);
    G3UploadVertexShaderConstants(ctx, shader);
  }
  WriteControls(ctx, *variant);
  EngineControl(ctx, *variant);
  // The input registers may hold another shader's values since this one last ran.
  for (const VsSymbol& symbol : shader.symbols.All()) {
    if (IsApplicationVariant(symbol)) SendVariant(ctx, symbol);
  }
  SendBoundInputs(ctx, shader, *variant);
  G3ApplyVertexShaderOutputs(ctx);
  G3InstallVertexShaderDispatch(ctx);
  // From here on a value that the application sets goes straight to its input register.
  InstallSetters(ctx, true);
}

void G3UploadVertexShaderCode(GlContext& ctx, const CompiledVertexShader& variant) {
  const uint32_t n = variant.instructionCount;
  // An empty variant sends no packet.
  if (n == 0 || variant.code.empty()) return;
  const uint32_t words = kWordsPerVector * n;
  // Room for two packets: the start index, and the data behind one port header. The writes below
  // must fill exactly this.
  PacketWriter out = ReservePackets(ctx, PacketWords(1) + PacketWords(words));
  out.Write(vertex_constants::kIndex, variant.codeStart);
  out.Put(PortHeader(vertex_constants::kData, words));
  // An instruction is one control word and three operand words, so n instructions are 4 * n words:
  // 3 instructions make 12 words, or 48 bytes.
  ctx.procs->CopyMemoryBlock(out.Skip(words), variant.code.data(), n * sizeof(VertexEngineInstruction));
}

// Sends the whole shadow to the variant's place in constant memory and returns the bytes put into
// the stream, or 0 where there is nothing to send. The variant must have been placed, as its
// constantBase is used.
uint32_t G3UploadVertexShaderConstants(GlContext& ctx, VertexShaderRecord& shader) {
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr || variant->constantShadow.empty()) return 0;
  if (DirtyParts(ctx).Has(VertexShaderPart::kBoundState)) {
    // Refreshes the shadow from GL state before it is copied. A program takes its state bindings,
    // any other shader its bound invariants. The dirty bit is left set for
    // G3UpdateVertexShaderState to clear.
    shader.ownedByProgram ? G3FetchProgramStateBindings(ctx, shader) : G3FetchBoundInvariants(ctx, shader);
  }
  const auto n = static_cast<uint32_t>(variant->constantShadow.size());
  const uint32_t words = kWordsPerVector * n;
  PacketWriter out = ReservePackets(ctx, PacketWords(1) + PacketWords(words));
  out.Write(vertex_constants::kIndex, VS_CONSTANT_ADDRESS_BASE + variant->constantBase);
  out.Put(PortHeader(vertex_constants::kData, words));
  ctx.procs->CopyMemoryBlock(out.Skip(words), variant->constantShadow.data(),
                             variant->constantShadow.Span().size_bytes());
  // The three extra words are the index packet's header and value and the data header. For 2
  // constants that is 4 * (8 + 3) = 44 bytes.
  return kWordsPerVector * (words + 3);
}

void G3RefreshVertexShaderConstants(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  // A variant that is not resident has no valid constantBase, and its constants go out with its
  // next bind anyway.
  if (variant == nullptr || !Placeable(ctx, shader) || !variant->resident || variant->constantShadow.empty()) return;
  FlushVertexState(ctx);
  G3UploadVertexShaderConstants(ctx, shader);
}

void G3FlushTclState(GlContext& ctx) {
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) G3RefreshVertexShaderConstants(ctx);
}

// Sends everything resident once more to the addresses it already has; no placement changes. The
// code of all variants comes first, then the controls, constants and inputs of the current one.
void G3ReemitVertexShaderState(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  ForEachVariant(ctx, [&](VertexShaderRecord& shader, CompiledVertexShader& variant) {
    // Variants that are not resident are skipped, because the bind uploads their code when it
    // places them.
    if (shader.hardwareCapable && variant.resident) G3UploadVertexShaderCode(ctx, variant);
  });
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr || !shader.hardwareCapable || !variant->resident) return;
  WriteControls(ctx, *variant);
  EngineControl(ctx, *variant);
  G3UploadVertexShaderConstants(ctx, shader);
  for (const VsSymbol& symbol : shader.symbols.All()) {
    if (IsApplicationVariant(symbol)) SendVariant(ctx, symbol);
  }
  SendBoundInputs(ctx, shader, *variant);
}

// Copies the routes and output formats that G3BuildVertexInputRoutes worked out into the shadow
// and the context state, and marks the vertex format dirty instead of writing registers itself.
void G3ApplyVertexShaderOutputs(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr || !Placeable(ctx, shader)) return;
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  // A register vertex hands its attributes to the inputs in the order of this word's bits: it names input 1 too
  // whenever a later input is routed, so that every attribute reaches the register that the compile gave it.
  const bool laterInputs = (variant->inputRouteMask >> kVsRouteFirstColorSlot) != 0;
  shadow[vertex_format::kReg0861] = variant->inputRouteMask | (laterInputs ? 1u << kVsRouteNormalBit : 0);
  shadow[vertex_format::kStreamLayout] = variant->streamControl;
  shadow[vertex_format::kOutputA] = variant->outputMask;
  shadow[vertex_format::kOutputB] = variant->texCoordFormat;
  // Two routes fill a word and an odd one still takes a whole one: 3 routes need 2 words.
  const uint32_t words = (variant->inputRouteCount + 1) / 2;
  // Cleared in full, so no route of a longer earlier layout stays behind the new ones.
  state.streamControlWords.fill(0);
  state.streamSwizzleWords.fill(0);
  std::copy_n(variant->inputRoutes.begin(), words, state.streamControlWords.begin());
  std::copy_n(variant->inputSwizzles.begin(), words, state.streamSwizzleWords.begin());
  state.streamCount = variant->inputRouteCount;
  uint32_t& colorInputs = shadow[color_material_select::kRegister];
  // The low half is replaced by 1 or 0, and the high half keeps its setting.
  colorInputs = (colorInputs & ~color_material_select::kLowHalf) | (variant->usesColorSlot[0] ? 1u : 0u);
  state.layerDirty |= G3_DIRTY_VERTEX_FORMAT;
  // The pixel stage's routing hands on 0 and 1 for the components of a set that the program leaves unwritten.
  G3TexEnvContext& texEnv = *state.texEnv;
  for (uint32_t unit = 0; unit < kG3TexEnvUnits; ++unit) {
    // Units beyond the shader's coordinate sets count as unwritten.
    const uint8_t written = unit < kVsTexCoordSlots ? static_cast<uint8_t>(variant->texCoordWriteMask[unit]) : 0;
    texEnv.programCoordWrites[unit] = written;
    texEnv.units[unit].programCoordFlags = written;
  }
  G3RouteInterpolators(ctx);
  state.streamLayoutChanged = {true, true};
}

namespace {

// A stream for the position and for each input register that the shader reads; false when they are more than the
// engine takes.
bool RouteInputs(CompiledVertexShader& v) {
  // The end mark is OR-ed into the last route below, so routes of an earlier build must be gone
  // first.
  v.inputRoutes.fill(0);
  v.inputSwizzles.fill(0);
  // The layout word counts the streams: the position's alone at first, and one more with each route.
  v.streamControl = vertex_format::StreamCount::With(vertex_format::StreamCountLow::With(v.streamControl, 0), 1);
  // Route 0 is the position: with no register number put in, it goes to input register 0.
  SetRoute(v, 0, kRouteFormatFourFloats);
  v.inputRouteCount = 1;
  // The engine takes sixteen streams: a shader that reads more inputs runs on the processor.
  bool overflow = false;
  const auto add = [&](uint32_t route) {
    if (v.inputRouteCount >= kMostRoutes) {
      // The route is dropped and only noted, so the arrays are not overrun; the caller then takes
      // the shader off the hardware.
      overflow = true;
      return;
    }
    SetRoute(v, v.inputRouteCount++, route);
    v.streamControl += vertex_format::StreamCount::Encode(1);
  };
  // Routes follow the input registers in rising order, and unused registers get no stream. With
  // registers 1 and 4 in use, routes 0, 1 and 2 go to inputs 0, 1 and 4.
  for (uint32_t reg = 1; reg <= kRouteRegisters && reg < v.inputRegisters.size(); ++reg) {
    if (v.inputRegisters[reg].inUse) add(kRouteFormatFourFloats | reg << kRouteInputShift);
  }
  if (v.inputRouteCount < 2) {
    // The engine takes at least two streams: the second routes input 1.
    add(kRouteFormatFourFloats | 1u << kRouteInputShift | kRouteLast);
    v.inputRouteMask |= 1u << kVsRouteNormalBit;
  } else {
    // The last route carries the end mark in its own half: with 4 routes that is route 3, the high
    // half of word 1.
    const uint32_t last = v.inputRouteCount - 1;
    v.inputRoutes[last / 2] |= kRouteLast << (last & 1) * streams::kHighHalf;
  }
  return !overflow;
}

// The outputs that the shader writes, and the components of each unit's coordinates.
void CountOutputs(CompiledVertexShader& v) {
  // The position is always written, so the count starts at 1 with its bit set.
  v.outputMask = 1u << output_bits::kPosition;
  v.texCoordFormat = 0;
  v.outputCount = 1;
  const auto output = [&](bool written, uint32_t bit) {
    if (!written) return;
    v.outputMask |= 1u << bit;
    ++v.outputCount;
  };
  output(v.writesColor0, output_bits::kColor);
  // The secondary colour's output also carries the fog, and it is enabled for a back colour even
  // if the shader writes neither.
  output(v.writesColor1 || v.writesBackColor0 || v.writesFog, output_bits::kSecondaryColor);
  output(v.writesBackColor0, output_bits::kBackColor);
  output(v.writesBackColor0 || v.writesBackColor1, output_bits::kBackSecondaryColor);
  output(v.writesPointSize, output_bits::kPointSize);
  for (uint32_t unit = 0; unit < kVsTexCoordSlots; ++unit) {
    const uint32_t mask = v.texCoordWriteMask[unit];
    if (mask == 0) continue;
    // The highest component written decides the size, so the gaps below it count: a set with only
    // z written has 3 components, and one with only x has 2.
    const uint32_t components = (mask & ve_word::kWriteW) != 0 ? 4 : (mask & ve_word::kWriteZ) != 0 ? 3 : 2;
    // Each unit has a field of its own in the format word, and an unwritten set leaves its field
    // at 0.
    v.texCoordFormat |= components << output_bits::kComponentBits * unit;
    ++v.outputCount;
  }
  if (v.outputCount == 1) {
    // The engine hands on one output besides the position: four components of the last unit's coordinates.
    v.texCoordFormat |= output_bits::kFourComponents << output_bits::kComponentBits * (kVsTexCoordSlots - 1);
    v.outputCount = 2;
  }
}

}  // namespace

void G3BuildVertexInputRoutes(GlContext& ctx, VertexShaderRecord& shader) {
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr) return;
  // Too many inputs do not fail the build; the shader is left to the processor. The outputs are
  // counted in either case.
  if (!RouteInputs(*variant)) shader.hardwareCapable = false;
  CountOutputs(*variant);
}

// Adds up the dwords of one vertex sent through registers, at most one header and its values for
// each attribute. With the normal, two coordinate sets and one vector variant this is 11 + 2 * 5 +
// 5 = 26.
void G3ComputeImmediateVertexDwords(GlContext& ctx, VertexShaderRecord& shader) {
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr) return;
  const CompiledVertexShader& v = *variant;
  uint32_t dwords = v.usesNormal ? 11 : 7;
  dwords += 5 * static_cast<uint32_t>(std::ranges::count(v.usesTexCoord, true));
  dwords += 5 * static_cast<uint32_t>(std::ranges::count(v.usesColorSlot, true));
  // A program's secondary colour takes one dword less than the other colour slots, 4 instead of 5.
  if (v.usesColorSlot[1] && shader.ownedByProgram) dwords -= 1;
  if (v.usesFogCoord) dwords += 2;
  dwords += 2 * (uint32_t{v.usesFrontShininess} + uint32_t{v.usesBackShininess});
  if (v.usesWeight) dwords += 5;
  for (const VsSymbol& symbol : shader.symbols.All()) {
    if (!IsApplicationVariant(symbol)) continue;
    // Matches what SendVariant writes: a header with one value, a header with four, or four such
    // rows for a matrix.
    dwords += symbol.dataType == GL_SCALAR_EXT ? 2 : symbol.dataType == GL_VECTOR_EXT ? 5 : 20;
  }
  variant->immediateVertexDwords = dwords;
}

void G3FetchProgramStateBindings(GlContext& ctx, VertexShaderRecord& shader) {
  // The symbols' values are brought up to date first, because the loop copies them from the
  // symbols.
  ProgRefreshBoundValues(ctx, shader);
  for (const VsSymbol& symbol : shader.symbols.All()) {
    // The rows of a matrix are parameters of their own.
    if (symbol.usedByCompiled && symbol.stateBindingWord != 0) G3VsSetVariant4(ctx, shader, symbol);
  }
}

void G3FetchBoundInvariants(GlContext& ctx, VertexShaderRecord& shader) {
  const CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  if (variant == nullptr) return;
  ProgRefreshBoundValues(ctx, shader);
  // The compile's list names the invariants that this variant reads, so the others cost nothing.
  for (const uint32_t index : variant->stateInvariantSymbols.Span()) {
    const VsSymbol& symbol = shader.symbols[index];
    switch (symbol.dataType) {
      case GL_SCALAR_EXT: G3VsSetVariant1(ctx, shader, symbol); break;
      case GL_VECTOR_EXT: G3VsSetVariant4(ctx, shader, symbol); break;
      default: G3VsSetVariant16(ctx, shader, symbol); break;
    }
  }
}

void G3VsSetupVariantArrays(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  // Does its work only where the processor runs the shader; on the engine the bind and the refresh
  // keep the constants current.
  if (variant == nullptr || Placeable(ctx, shader) || variant->constantShadow.empty()) return;
  // The shadow is completed in full, application constants first and GL state after, before it is
  // copied to the table below.
  CopyConstantSymbols(ctx, shader, *variant);
  G3FetchBoundInvariants(ctx, shader);
  if (shader.ownedByProgram) G3FetchProgramStateBindings(ctx, shader);
  // The processor's run of the engine's code reads the shadow; the table keeps the values beside their registers.
  const size_t registers = std::min(variant->constantShadow.size(), variant->constants.size());
  for (size_t reg = 0; reg < registers; ++reg) variant->constants[reg].value = variant->constantShadow[reg];
}

// Does what the software setter does and then writes the input register, so a value set between
// two vertices holds from the next one on. The four-float and matrix forms work the same way.
void G3VsSetConstant1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  G3VsSetConstant1Software(ctx, shader, symbol);
  SendVariant(ctx, symbol);
}

void G3VsSetConstant4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  G3VsSetConstant4Software(ctx, shader, symbol);
  SendVariant(ctx, symbol);
}

void G3VsSetConstant16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  G3VsSetConstant16Software(ctx, shader, symbol);
  SendVariant(ctx, symbol);
}

}  // namespace zrv::gl
