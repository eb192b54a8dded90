/*
 * Carries values between a vertex, the shader's symbols and the register files for runs on the
 * processor. Unbound variants go from the input map into a block held by each vertex and are read
 * back from it when the inputs are loaded; bound variants are then filled from the vertex's
 * attributes and the materials. After the run, the written outputs go back into the same vertex.
 * The functions that fetch the compiled record through the context do so under the hardware lock.
 */
#include "opengl/layers/g2/programs/vertex_engine/software_inputs.h"

#include <algorithm>
#include <cstring>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/programs/vertex_engine/selection.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

using Vector = VsVector;

Vector Whole(const auto& value) { return {value[0], value[1], value[2], value[3]}; }

// Each vertex carries the values of the input map: four floats a slot.
bool SizeVariantBlock(SwVertex& vertex, uint32_t slots) {
  const int32_t bytes = static_cast<int32_t>(slots * sizeof(Vector));
  if (vertex.variants && vertex.variantBytes == bytes) return true;
  // The new block is allocated before the old one is freed, and the old values are not carried
  // over. If the allocation fails, the pointer is null and both counts are 0, so G2VsLoadInputs
  // takes nothing from the block.
  IcdFree(std::exchange(vertex.variants, static_cast<float*>(IcdCalloc(slots, sizeof(Vector)))));
  vertex.variantCount = vertex.variants ? static_cast<int32_t>(slots) : 0;
  vertex.variantBytes = vertex.variants ? bytes : 0;
  return vertex.variants != nullptr;
}

}  // namespace

// The spans point into this object or its grown array, so they hold only while the object stays in
// place and until the next call. If either map outgrows its fixed array, both spans come from one
// allocation, inputs first.
bool G2VsRunScratch::Prepare(const G2CompiledVertexShader& compiled) {
  const size_t inputCount = compiled.inputMap.size(), temporaryCount = compiled.temporaryMap.size();
  if (inputCount <= inputSpace_.size() && temporaryCount <= temporarySpace_.size()) {
    inputs = std::span(inputSpace_).first(inputCount);
    temporaries = std::span(temporarySpace_).first(temporaryCount);
    // G2VsLoadInputs leaves a slot that it has no value for untouched, so what an earlier run left
    // there is cleared.
    std::ranges::fill(inputs, Vector{});
    return true;
  }
  if (!grown_.Allocate(inputCount + temporaryCount)) return false;
  inputs = grown_.Span().first(inputCount);
  temporaries = grown_.Span().subspan(inputCount);
  return true;
}

void G2VsLoadInputs(const GlContext& ctx, const VertexShaderRecord& shader, const SwVertex& vertex,
                    std::span<Vector> inputs) {
  if (vertex.variants && vertex.variantBytes > 0) {
    // A block of 12 slots against 16 inputs fills the first 12. The copy covers bound slots too,
    // so it has to come before the loop below, which overwrites them.
    const size_t slots = std::min(inputs.size(), static_cast<size_t>(vertex.variantBytes) / sizeof(Vector));
    std::memcpy(inputs.data(), vertex.variants, slots * sizeof(Vector));
  }
  // Each variant bound to an attribute or a material value is loaded where the compilation put it.
  const auto& [front, back] = ctx.faceMaterials->materials;
  for (const VsSymbol& symbol : shader.symbols.All()) {
    const G2VsRegisterRecord* registers = RegistersOf(symbol);
    if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || !symbol.valueLocked || !registers) continue;
    if (registers->Register() >= inputs.size()) continue;
    Vector& input = inputs[registers->Register()];
    const uint32_t key = symbol.bindingKey;
    const auto colour = [&](const MaterialRecord& m, uint32_t which) {
      return Whole(which == 0 ? m.ambient : which == 1 ? m.diffuse : which == 2 ? m.specular : m.emission);
    };
    switch (key) {
      case VS_BIND_VERTEX: input = Whole(vertex.obj); break;
      case VS_BIND_NORMAL: input = Whole(vertex.normal); break;
      case VS_BIND_TEXCOORD: input = Whole(vertex.texCoord[std::min<uint32_t>(symbol.bindingIndex, 5)]); break;
      case VS_BIND_COLOR: input = Whole(vertex.frontColor); break;
      case VS_BIND_SECONDARY_COLOR: input = Whole(vertex.frontSecondary); break;
      case VS_BIND_WEIGHT: input = Whole(vertex.weights); break;
      // The scalar cases set one component, so whatever else shares the register keeps its value.
      case VS_BIND_FOG_COORD: input[registers->component] = vertex.fogCoord; break;
      case VS_BIND_FRONT_SHININESS: input[registers->component] = front.shininess; break;
      case VS_BIND_BACK_SHININESS: input[registers->component] = back.shininess; break;
      default:
        if (key >= VS_BIND_FRONT_AMBIENT && key < VS_BIND_FRONT_SHININESS) {
          // Relies on the keys running ambient, diffuse, specular, emission for the front and then
          // for the back: offset 6 from the front ambient key is a back value, and 6 % 4 = 2 picks
          // the specular one.
          input = colour(key >= VS_BIND_BACK_AMBIENT ? back : front, (key - VS_BIND_FRONT_AMBIENT) % 4);
        }
        break;
    }
  }
}

// Colours, coordinates and fog go to the same fields that G2VsLoadInputs reads as attributes, so a
// vertex's inputs must be loaded before this call; loading them again afterwards would take the
// outputs for attributes.
void G2VsStoreOutputs(const G2CompiledVertexShader& compiled, const G2VsRegisterFiles& files, SwVertex& vertex) {
  const auto& written = compiled.outputWritten;
  const auto store = [&](G2Output output, auto& field, const Vector& value) {
    if (written[output]) std::ranges::copy(value, field.begin());
  };
  store(G2_OUT_POSITION, vertex.clip, files.position);
  store(G2_OUT_COLOR0, vertex.frontColor, files.colours[0]);
  store(G2_OUT_COLOR1, vertex.frontSecondary, files.colours[1]);
  store(G2_OUT_BACK_COLOR0, vertex.backColor, files.colours[2]);
  store(G2_OUT_BACK_COLOR1, vertex.backSecondary, files.colours[3]);
  for (uint32_t unit = 0; unit < 6; ++unit) {
    store(static_cast<G2Output>(G2_OUT_TEXCOORD0 + unit), vertex.texCoord[unit], files.texCoords[unit]);
  }
  // The software pipeline takes the fog output as the distance from the eye.
  if (written[G2_OUT_FOG]) vertex.fogCoord = files.fog;
  if (written[G2_OUT_POINT_SIZE]) vertex.pointSize = files.pointSize;
}

// Fills the input map that G2VsGatherVertexInputs copies from. Without the lock or a compiled
// record it returns with no GL error set.
void G2UploadVertexShaderConstants(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  if (!compiled) return;
  for (const VsSymbol& symbol : shader.symbols.All()) {
    if (symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked) {
      G2StoreVariantValue4(ctx, shader, symbol);
    }
  }
  G2LoadConstantImage(shader, *compiled);
  G2RefreshBoundConstants(ctx, shader, *compiled);
}

void G2VsSetupVariantArrays(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  // Selection can replace and free the current record, so the pointer is fetched only afterwards.
  if (!G2SelectCompiledVertexShader(ctx, shader)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  const bool here = !shader.hardwareCapable || ctx.path->SoftwareTransformActive;
  if (!compiled || !here || compiled->constantVectorCount == 0) return;
  G2LoadConstantImage(shader, *compiled);
  G2RefreshBoundConstants(ctx, shader, *compiled);
}

void G2VsGatherVertexInputs(GlContext& ctx, SwVertex& vertex) {
  // The pipeline's own colour is not kept up while lighting is enabled.
  if (!ctx.colorModeFormat->colorIndex) vertex.frontColor = ctx.current->color;
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const G2CompiledVertexShader* compiled = lock ? G2CurrentCompiled(ctx, shader) : nullptr;
  // A failed lock also ends here, since it leaves the record null; the colour above has been set
  // by then.
  if (!compiled || shader.counts.variants == 0) return;
  const uint32_t slots = static_cast<uint32_t>(compiled->inputMap.size());
  if (!SizeVariantBlock(vertex, slots)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  auto* block = reinterpret_cast<Vector*>(vertex.variants);
  // Every slot is copied, bound ones included; G2VsLoadInputs puts the attributes over those
  // later.
  for (uint32_t slot = 0; slot < slots; ++slot) block[slot] = compiled->inputMap[slot].value;
}

}  // namespace zrv::gl
