/*
 * Runs vertex shaders on the CPU through an interpreter, behind procedures installed in a
 * context's tables. A shader record has a slot for each context's compiled form, which holds the
 * operations and an input template. Before a primitive the form is built if need be, the template
 * is brought up to date and each buffered vertex gets an input block of the template's size.
 * Gathering then fills a vertex's block, and shading runs the operations on it and prepares the
 * outputs for clipping and rasterisation.
 */
#include "opengl/swrast/programs/vertex_shading.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/core/transform/color.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/software/interpreter.h"
#include "opengl/shading/software/state_fetch.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

// Outside all six planes at once.
constexpr Vec4 kNowhere{0.0f, 0.0f, 0.0f, -1.0f};

// The compiled forms.

bool ProgVsAllocCompiled(GlContext&, VertexShaderRecord& record) {
  // Filled slots keep their form, so a repeated call allocates only what is missing. The first
  // failure ends the walk, and forms made before it stay in their slots for ProgVsFreeCompiled.
  return std::ranges::all_of(record.compiledSlots, [](CompiledVertexForm*& form) {
    if (!form) form = IcdNew<VsCompiledShader>();
    return form != nullptr;
  });
}

void ProgVsFreeLeavingCompiled(GlContext& ctx, VertexShaderRecord& record) {
  IcdDelete(TakeCompiledFormFrom<VsCompiledShader>(record.compiledSlots, ctx.vertexShader->vsContextSlot));
}

// A rebuild gives up only this context's form: the other contexts that share the shader keep theirs. The forms of
// every context go with the record itself.
void ProgVsFreeCompiled(GlContext& ctx, VertexShaderRecord& record, bool final) {
  if (!final) return ProgVsFreeLeavingCompiled(ctx, record);
  for (uint32_t slot = 0; slot < record.compiledSlots.size(); ++slot) {
    IcdDelete(TakeCompiledFormFrom<VsCompiledShader>(record.compiledSlots, slot));
  }
}

// Empties the form in place: its allocation stays in the slot for the next build.
void DiscardForm(GlContext& ctx, VertexShaderRecord& record) {
  if (VsCompiledShader* compiled = InterpreterFormOf(ctx, record)) *compiled = {};
}

VsCompiledShader* BuiltForm(const GlContext& ctx, const VertexShaderRecord& record) {
  VsCompiledShader* compiled = InterpreterFormOf(ctx, record);
  return compiled && compiled->built ? compiled : nullptr;
}

// Null when memory ran out, or when another context has recorded the shader anew since the primitive began.
const VsCompiledShader* FormThatFits(const GlContext& ctx, const SwVertex& vertex) {
  const VsCompiledShader* compiled = BuiltForm(ctx, CurrentVertexShader(ctx));
  // The template's size decides how much is copied into the block, so the two must agree: a block
  // sized for 40 words is refused a template of 44.
  return compiled && std::cmp_equal(vertex.variantCount, compiled->inputTemplate.size()) ? compiled : nullptr;
}

// Before a primitive.

// Variants may have been set before the compile, under another shader or in another context.
void SeedInputTemplate(GlContext& ctx, VertexShaderRecord& record) {
  for (const VsSymbol& symbol : record.symbols.All()) {
    const bool unboundVariant = symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked;
    // ProgVsSetConstant drops a value while there is no built form, so it is written again here,
    // after the build.
    if (unboundVariant && symbol.usedByCompiled) ProgVsSetConstant(ctx, record, symbol);
  }
}

bool SizeInputBlock(SwVertex& vertex, size_t words) {
  // A block that fits is kept with its contents. Otherwise a zeroed one is allocated before the
  // old one is freed; failure leaves a null pointer and a count of 0, which FormThatFits refuses
  // for any template that has words.
  if (std::cmp_equal(vertex.variantCount, words)) return true;
  IcdFree(std::exchange(vertex.variants, static_cast<float*>(IcdCalloc(words, sizeof(float)))));
  vertex.variantCount = vertex.variants ? static_cast<int32_t>(words) : 0;
  vertex.variantBytes = vertex.variantCount * static_cast<int32_t>(sizeof(float));
  return vertex.variants != nullptr;
}

void ProgVsSetupVariantArrays(GlContext& ctx) {
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    VertexShaderRecord& record = CurrentVertexShader(ctx);
    // Only the context that recorded a shader has compiled it.
    if (!BuiltForm(ctx, record) && !ProgCompileVertexShader(ctx, record)) return GL_OUT_OF_MEMORY;
    SeedInputTemplate(ctx, record);
    ProgRefreshBoundValues(ctx, record);

    const size_t words = BuiltForm(ctx, record)->inputTemplate.size();
    // Covers the whole capacity, not just the vertices in use, so that gathering never has to
    // allocate. After a failure the remaining vertices keep their old blocks, and FormThatFits
    // checks each by its count.
    const std::span vertices(ctx.vertexBuffer->vertices, ctx.vertexBuffer->capacity);
    const bool sized = std::ranges::all_of(vertices, [&](SwVertex& vertex) { return SizeInputBlock(vertex, words); });
    return sized ? GL_NO_ERROR : GL_OUT_OF_MEMORY;
  });
}

VertexProgramInputs ReadInputs(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return {};
  const VertexShaderRecord& record = CurrentVertexShader(ctx);
  const Flags<VsInput> inputs = record.inputMask;
  return {.texCoordUnits = record.texCoordInputUsed,
          .normal = inputs.Has(VsInput::kNormal),
          .fogCoord = inputs.Has(VsInput::kFogCoord),
          .color = inputs.Has(VsInput::kColor),
          .secondaryColor = inputs.Has(VsInput::kSecondaryColor),
          .weights = inputs.Has(VsInput::kWeights)};
}

bool WritesPointSize(GlContext& ctx) { return CurrentVertexShader(ctx).writesPointSize; }

// For each vertex.

std::array<Color, 4> ColorsOf(const MaterialRecord& material) {
  return {material.ambient, material.diffuse, material.specular, material.emission};
}

// Copies the state as it stands now, so a later change of material or variant doesn't reach this
// vertex. When no form fits, block and vertex stay as they were.
void ProgVsGatherVertexInputs(GlContext& ctx, SwVertex& vertex) {
  const HardwareLock lock(ctx.SharesObjects);
  const VsCompiledShader* compiled = lock ? FormThatFits(ctx, vertex) : nullptr;
  if (!compiled) return;
  // The pipeline's own colour is not kept up while lighting is enabled.
  if (!ctx.colorModeFormat->colorIndex) vertex.frontColor = ctx.current->color;
  const auto& [front, back] = ctx.faceMaterials->materials;
  StoreUnaligned(vertex.variants, VsInputBlock{.materialColors = {ColorsOf(front), ColorsOf(back)},
                                               .shininess = {front.shininess, back.shininess},
                                               .fogCoord = {vertex.fogCoord, 0.0f, 0.0f, 1.0f}});
  // The first kFixedInputWords words were just stored from the vertex and the materials, so the
  // template's words there are skipped and only the rest is copied.
  std::ranges::copy(compiled->inputTemplate.Span().subspan(kFixedInputWords), vertex.variants + kFixedInputWords);
}

void RunOperations(const VsCompiledShader& compiled, SwVertex& vertex) {
  // Operations write their outputs into the vertex itself, so they read its attributes from a
  // copy. Without it, an operation that reads the colour after another has written it would get
  // the output.
  SwVertex inputs = vertex;
  inputs.normal[kW] = 1.0f;
  VsFrame frame;
  frame.bases[VS_LOC_VERTEX] = reinterpret_cast<uintptr_t>(&vertex);
  frame.bases[VS_LOC_INPUT_BLOCK] = reinterpret_cast<uintptr_t>(vertex.variants);
  frame.bases[VS_LOC_INPUT_VERTEX] = reinterpret_cast<uintptr_t>(&inputs);
  for (const VsOpEntry& operation : compiled.operations) operation.proc(operation, frame);
}

// The order matters: the fog output must reach the texture coordinate before the secondary alpha
// replaces it. A fog output of 3 and a secondary alpha of 0.5 give the unit (3, 0, 0, 1) and leave
// 0.5 in fogCoord. The alpha is taken before PrepareForRasterisation clamps it.
void RouteFogOutput(const GlContext& ctx, SwVertex& vertex) {
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  if (const uint32_t unit = ctx.geometry->fragmentFogUnit;
      fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog) && unit < kTextureCoordSlots) {
    vertex.texCoord[unit] = {vertex.fogCoord, 0.0f, 0.0f, 1.0f};
  }
  if (fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramSecondaryColor))
    vertex.fogCoord = vertex.frontSecondary[kAlpha];
}

void ProgVsShadeVertex(GlContext& ctx, SwVertex& vertex) {
  const HardwareLock lock(ctx.SharesObjects);
  // Set before anything can fail. Without the lock or a fitting form the vertex stays outside
  // every frustum plane, since 0 <= -1 and 0 >= 1 are both false, and a primitive made of such
  // vertices is rejected.
  vertex.clip = kNowhere;
  const VsCompiledShader* compiled = lock ? FormThatFits(ctx, vertex) : nullptr;
  if (!compiled) return;
  RunOperations(*compiled, vertex);
}

// The later stages count on colours in range and on a fog factor, as fixed function would have left them.
void PrepareForRasterisation(GlContext& ctx, SwVertex& vertex) {
  if (!ctx.colorModeFormat->colorIndex) {
    for (Color* color : {&vertex.frontColor, &vertex.backColor, &vertex.frontSecondary, &vertex.backSecondary}) {
      CoreClampToColorScale(ctx, *color, color->data());
    }
  }
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram) &&
      !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgramPointSize)) {
    // With program point size off, the requested size overrides whatever the program wrote.
    vertex.pointSize = ctx.point->requestedSize;
  }
  // The fog output is the distance from the eye, whichever source fixed function would use.
  vertex.eye = {0.0f, 0.0f, -vertex.fogCoord, 1.0f};
  if (const auto fogFactorOf = ctx.vertexProcs->VertexFogFactorProc) vertex.fogFactor = fogFactorOf(ctx, vertex);
}

void ProgShadeAndClipVertices(GlContext& ctx, SwVertexBuffer& buffer) {
  const HardwareLock lock(ctx.SharesObjects);
  // The values lie in shared symbols, where another context may have put its own state since glBegin.
  if (ctx.SharesObjects && lock) ProgRefreshBoundValues(ctx, CurrentVertexShader(ctx));

  for (SwVertex& vertex : buffer.NewVertices()) {
    vertex.pointSize = ctx.point->requestedSize;
    ctx.vertexShader->procs.VsShadeVertex(ctx, vertex);
    RouteFogOutput(ctx, vertex);
    PrepareForRasterisation(ctx, vertex);

    vertex.flags |= SW_VTX_CLIP | SW_VTX_EYE;
    const uint32_t codes = SwComputeClipCodes(ctx, vertex);
    // A bit in clipOr means that some vertex lies outside that plane, a bit in clipAnd that all so
    // far do. Codes 01 and 11 add 11 to the first and leave at most 01 in the second.
    buffer.clipOr |= codes;
    buffer.clipAnd &= codes;
    if (ctx.needs->VertexNeeds & SW_VTX_WINDOW) SwProjectVertex(ctx, vertex);
  }
}

}  // namespace

// With no built form nothing is stored, and SeedInputTemplate writes the value once there is one.
// A value that doesn't fit is ignored too: four floats at slot 40 need a template of at least 44
// words.
void ProgVsSetConstant(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& variant) {
  VsCompiledShader* compiled = BuiltForm(ctx, record);
  const std::span<const float> value = variant.Value();
  if (compiled && RangeFits(variant.inputSlot, value.size(), compiled->inputTemplate.size())) {
    std::ranges::copy(value, &compiled->inputTemplate[variant.inputSlot]);
  }
}

void ProgInstallSoftwareShaderProcs(GlContext& ctx) {
  // ProgVsSetConstant takes the length from the variant's value, so one function serves all three
  // sizes. Assigning a whole table also resets the slots that aren't named here.
  ctx.vertexShader->procs = {.VsAllocCompiled = ProgVsAllocCompiled,
                             .VsFreeCompiled = ProgVsFreeCompiled,
                             .VsFreeLeavingCompiled = ProgVsFreeLeavingCompiled,
                             .CompileVertexShader = ProgBuildVertexShaderInterpreter,
                             .VsMarkDirty = DiscardForm,
                             .VsSetConstant1 = ProgVsSetConstant,
                             .VsSetConstant4 = ProgVsSetConstant,
                             .VsSetConstant16 = ProgVsSetConstant,
                             .VsShadeVertex = ProgVsShadeVertex};
  ctx.geometry->program = {.ReadInputs = ReadInputs,
                           .WritesPointSize = WritesPointSize,
                           .VsSetupVariantArrays = ProgVsSetupVariantArrays,
                           .VsGatherVertexInputs = ProgVsGatherVertexInputs,
                           .ShadeAndClipVertices = ProgShadeAndClipVertices};
  ctx.layerValidation->BindVertexShader = SwSetupProgramVertexPath;
}

}  // namespace zrv::gl
