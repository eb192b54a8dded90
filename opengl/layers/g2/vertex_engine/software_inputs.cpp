/*
 * Moves data between the software pipeline's vertices and the register files on which the
 * interpreter runs a shader. G2VsSetupVariantArrays selects the compiled shader and prepares its
 * constants; G2VsGatherVertexInputs then gives a vertex its block of input values. For a run,
 * G2VsLoadInputs lays the vertex's own attributes and the materials over that block, and
 * G2VsStoreOutputs copies back what the shader wrote. The functions that look up the current
 * shader take the hardware lock for the lookup of its compiled form.
 */
#include "opengl/layers/g2/vertex_engine/software_inputs.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/vertex_engine/selection.h"

namespace zrv::gl {
namespace {

using Vector = G2VsVector;

Vector Whole(const auto& value) { return {value[0], value[1], value[2], value[3]}; }

// Each vertex carries the values of the input map: four floats a slot.
bool SizeVariantBlock(SwVertex& vertex, uint32_t slots) {
  // Sixteen slots make 256 bytes. A block of exactly the right size is used again, with its old
  // contents.
  const int32_t bytes = static_cast<int32_t>(slots * sizeof(Vector));
  if (vertex.variants && vertex.variantBytes == bytes) return true;
  // The new block is allocated before the exchange hands the old one to IcdFree. If the allocation
  // fails, the old block is still freed and the pointer and both sizes become zero, so the vertex
  // never claims a block it does not have.
  IcdFree(std::exchange(vertex.variants, static_cast<float*>(IcdCalloc(slots, sizeof(Vector)))));
  vertex.variantCount = vertex.variants ? static_cast<int32_t>(slots) : 0;
  vertex.variantBytes = vertex.variants ? bytes : 0;
  return vertex.variants != nullptr;
}

}  // namespace

bool G2VsRunScratch::Prepare(const G2CompiledVertexShader& compiled) {
  const size_t inputCount = compiled.inputMap.size(), temporaryCount = compiled.temporaryMap.size();
  // Both counts have to fit the built-in arrays; if one does not, inputs and temporaries move
  // together into a single allocation.
  if (inputCount <= inputSpace_.size() && temporaryCount <= temporarySpace_.size()) {
    inputs = std::span(inputSpace_).first(inputCount);
    temporaries = std::span(temporarySpace_).first(temporaryCount);
    // Loading writes only some of the slots, so the others have to start as zeros. The temporaries
    // are not cleared here.
    std::ranges::fill(inputs, Vector{});
    return true;
  }
  if (!grown_.Allocate(inputCount + temporaryCount)) return false;
  inputs = grown_.Span().first(inputCount);
  // The temporaries lie directly behind the inputs. The spans point into storage that this object
  // owns, so they must not be used after it is gone.
  temporaries = grown_.Span().subspan(inputCount);
  return true;
}

void G2VsLoadInputs(const GlContext& ctx, const VertexShaderRecord& shader, const G2CompiledVertexShader& compiled,
                    const SwVertex& vertex, std::span<Vector> inputs) {
  // The stored values go in first, since the attributes loaded below must win in the slots that
  // the shader reads them from. The smaller of the two sizes limits the copy, because the block
  // may have been made for a different input map.
  if (vertex.variants && vertex.variantBytes > 0) {
    const size_t slots = std::min(inputs.size(), static_cast<size_t>(vertex.variantBytes) / sizeof(Vector));
    std::memcpy(inputs.data(), vertex.variants, slots * sizeof(Vector));
  }
  const auto& read = compiled.inputRead;
  const auto& [front, back] = ctx.lighting.materials;
  const auto load = [&](G2InputRead entry, uint32_t input, const Vector& value) {
    if (read[entry] && input < inputs.size()) inputs[input] = value;
  };
  // Input 15 is put together from scalars: the fog coordinate in y, the front shininess in z and
  // the back shininess in w. Each is written alone, so the other components keep what they hold.
  const auto lane = [&](G2InputRead entry, uint32_t component, float value) {
    if (read[entry] && inputs.size() > 15) inputs[15][component] = value;
  };
  load(G2_READ_POSITION, 0, Whole(vertex.obj));
  load(G2_READ_NORMAL, 1, Whole(vertex.normal));
  for (uint32_t unit = 0; unit < 6; ++unit) {
    load(static_cast<G2InputRead>(G2_READ_TEXCOORD0 + unit), 6 + unit, Whole(vertex.texCoord[unit]));
  }
  // Inputs 2 and 3 carry the colours, or the front emission and ambient of a shader bound to those.
  load(G2_READ_INPUT2, 2, shader.inputMask.Has(VsInput::kColor) ? Whole(vertex.frontColor) : Whole(front.emission));
  load(G2_READ_INPUT3, 3,
       shader.inputMask.Has(VsInput::kSecondaryColor) ? Whole(vertex.frontSecondary) : Whole(front.ambient));
  load(G2_READ_INPUT4, 4, Whole(front.diffuse));
  load(G2_READ_INPUT5, 5, Whole(front.specular));
  // Input 11 also belongs to texture unit 5, since 6 + 5 = 11. The later load wins if both entries
  // are read, so the order of these calls matters.
  load(G2_READ_BACK_EMISSION, 11, Whole(back.emission));
  load(G2_READ_INPUT12, 12, Whole(back.ambient));
  load(G2_READ_INPUT13, 13, Whole(back.diffuse));
  load(G2_READ_INPUT14, 14, Whole(back.specular));
  lane(G2_READ_FOG_COORD, 1, vertex.fogCoord);
  lane(G2_READ_INPUT15Z, 2, front.shininess);
  lane(G2_READ_INPUT15W, 3, back.shininess);
  load(G2_READ_WEIGHT, 12, Whole(vertex.weights));
}

void G2VsStoreOutputs(const G2CompiledVertexShader& compiled, const G2VsRegisterFiles& files, SwVertex& vertex) {
  const auto& written = compiled.outputWritten;
  // An output that the shader did not write leaves the vertex's field as it was.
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

void G2UploadVertexShaderConstants(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  if (!compiled) return;
  for (const VsSymbol& symbol : shader.symbols.All()) {
    // A locked variant is skipped, as it is when the immediate vertex size is counted.
    if (symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked) {
      G2StoreVariantValue4(ctx, shader, symbol);
    }
  }
  // The image is loaded before the bound constants are refreshed, the same order as in
  // G2VsSetupVariantArrays.
  G2LoadConstantImage(shader, *compiled);
  G2RefreshBoundConstants(ctx, shader, *compiled);
}

void G2VsSetupVariantArrays(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VertexShaderRecord& shader = CurrentVertexShader(ctx);
  // Selection comes before the lookup, so that the lookup finds the form chosen for the present
  // state.
  if (!G2SelectCompiledVertexShader(ctx, shader)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  // The processor runs the shader if the engine cannot take it or if the software transform is
  // active. Otherwise there is nothing to prepare here.
  const bool here = !shader.hardwareCapable || ctx.path.SoftwareTransformActive;
  if (!compiled || !here || compiled->constantVectorCount == 0) return;
  G2LoadConstantImage(shader, *compiled);
  G2RefreshBoundConstants(ctx, shader, *compiled);
}

void G2VsGatherVertexInputs(GlContext& ctx, SwVertex& vertex) {
  // The pipeline's own colour is not kept up while lighting is enabled.
  if (!ctx.format.colorIndex) vertex.frontColor = ctx.current.color;
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const G2CompiledVertexShader* compiled = lock ? G2CurrentCompiled(ctx, shader) : nullptr;
  // Without the lock or a compiled form, or for a shader with no variants, the vertex keeps the
  // block it has; the colour above has been set all the same.
  if (!compiled || shader.counts.variants == 0) return;
  const uint32_t slots = static_cast<uint32_t>(compiled->inputMap.size());
  if (!SizeVariantBlock(vertex, slots)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  auto* block = reinterpret_cast<Vector*>(vertex.variants);
  // All slots are filled, not just those of variants, so a reused block carries nothing over from
  // an earlier vertex.
  for (uint32_t slot = 0; slot < slots; ++slot) block[slot] = compiled->inputMap[slot].value;
}

}  // namespace zrv::gl
