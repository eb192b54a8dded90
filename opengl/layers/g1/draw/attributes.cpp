/*
 * Derives from lighting, texture generation and colour state which optional attributes a vertex
 * must carry.
 */
#include "opengl/layers/g1/draw/attributes.h"

#include "opengl/state/color_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/lighting_enables.h"

namespace zrv::gl {

G1VertexNeeds::G1VertexNeeds(const GlContext& ctx) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  normal = lit || texGen.eyeNormalNeeded;
  // Lit vertices take their colour from the material, so the current colour matters only when
  // colour material feeds it in.
  color = !lit || ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  secondaryColor = !lit && (ctx.colorEnables->Has(ColorEnable::kColorSum) ||
                            ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor));
}

}  // namespace zrv::gl
