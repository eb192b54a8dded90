/*
 * Checks that saving, restoring and copying state touches the groups named in the mask and leaves
 * the others alone. A table of probes drives the first three tests: each probe pairs a command
 * that changes one value with a function that reads it and the groups that own it. The push and
 * pop test runs a probe under one mask bit at a time, while the copy tests apply the whole table
 * to one context and compare it with a second. The remaining tests cover effects beyond plain
 * values: material tracking, the bound texture's parameters, the ends of both stacks, and client
 * array masks.
 */
#include "opengl/core/state/attrib_stack.h"

#include <functional>

#include "opengl/base/current_context.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/line_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/multisample_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/window_mapping.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

class Attributes : public test::CoreFixture {
 protected:
  // One value of a group, and a command that changes it from its initial value.
  struct Probe {
    // Holds the mask bits that bring the value back; a value owned by two groups has both bits
    // set, and either one alone must suffice.
    GLbitfield groups;
    std::function<void()> change;
    // Takes the context as an argument so that the same probe can read a second one. Enums, floats
    // and flags all become double, so one comparison serves them all.
    std::function<double(const GlContext&)> read;
  };

  // These overloads choose the enable word by the type of the bit, which lets Capability accept
  // any of them without being told where the bit lives.
  static bool Has(const GlContext& c, FragmentEnable bit) { return c.fragmentEnables->Has(bit); }
  static bool Has(const GlContext& c, FogEnable bit) { return c.fogEnables->Has(bit); }
  static bool Has(const GlContext& c, RasterEnable bit) { return c.rasterEnables->Has(bit); }
  static bool Has(const GlContext& c, LightingEnable bit) { return c.lightingEnables->Has(bit); }
  static bool Has(const GlContext& c, ColorEnable bit) { return c.colorEnables->Has(bit); }
  static bool Has(const GlContext& c, TransformEnable bit) { return c.transformEnables->Has(bit); }
  static bool Has(const GlContext& c, VertexEnable bit) { return c.vertexEnables->Has(bit); }
  static bool Has(const GlContext& c, PatchEnable bit) { return c.patchEnables->Has(bit); }

  // A capability belongs to its own group and also to GL_ENABLE_BIT, so that bit is added here.
  // With a group of 0, as for GL_PN_TRIANGLES_ZRV, the enable group is the sole owner. The change
  // acts on the current context, the read on the one passed in.
  template <typename Bit>
  Probe Capability(GLbitfield group, GLenum name, Bit bit) {
    return {group | GL_ENABLE_BIT, [=, this] { glEnable(name); }, [=](auto& c) { return Has(c, bit); }};
  }

  // The copy tests run all the changes one after another without undoing them, so a change must
  // not depend on the initial state that an earlier entry has altered. A new entry needs a command
  // whose value differs from the initial one, or the comparisons prove nothing.
  std::vector<Probe> Probes() {
    // Both arrays are static because the lambdas use them after this function has returned;
    // ordinary locals captured by reference would be gone by then.
    static constexpr GLubyte kStipple[128] = {};
    static constexpr double kPlane[4] = {1, 2, 3, 4};
    return {
        {GL_ACCUM_BUFFER_BIT, [&] { glClearAccum(1, 0, 0, 0); }, [](auto& c) { return c.accum->clearValue[0]; }},
        {GL_COLOR_BUFFER_BIT, [&] { glLogicOp(GL_XOR); }, [](auto& c) { return c.colorBuffer->logicOp; }},
        {GL_COLOR_BUFFER_BIT, [&] { glDrawBuffer(GL_NONE); }, [](auto& c) { return c.colorBuffer->colorMask[0]; }},
        {GL_CURRENT_BIT, [&] { glWindowPos2iARB(5, 5); }, [](auto& c) { return c.raster->RasterVertex.win[0]; }},
        {GL_DEPTH_BUFFER_BIT, [&] { glClearDepth(0); }, [](auto& c) { return c.depth->clearValue; }},
        {GL_EVAL_BIT, [&] { ctx().eval->grid.grid1Steps = 5; }, [](auto& c) { return c.eval->grid.grid1Steps; }},
        {GL_FOG_BIT, [&] { glFogf(GL_FOG_END, 9); }, [](auto& c) { return c.fog->end; }},
        {GL_HINT_BIT, [&] { glHint(GL_FOG_HINT, GL_NICEST); }, [](auto& c) { return c.hints->fog; }},
        {GL_LIGHTING_BIT, [&] { glLightf(GL_LIGHT7, GL_SPOT_CUTOFF, 9); },
         [](auto& c) { return c.lightSources->lights[7].spotCutoff; }},
        {GL_LINE_BIT, [&] { glLineWidth(3); }, [](auto& c) { return c.line->aliasedWidth; }},
        {GL_LIST_BIT, [&] { ctx().lists->listBase = 3; }, [](auto& c) { return c.lists->listBase; }},
        {GL_PIXEL_MODE_BIT, [&] { ctx().pixel->transfer.zoomX = 2; }, [](auto& c) { return c.pixel->transfer.zoomX; }},
        {GL_POINT_BIT,
         [&] {
           // The temporary vector lives until the end of the full expression, so the pointer is
           // valid for the whole call.
           glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, Vec3{1, 1, 1}.data());
         },
         [](auto& c) { return c.fixedFunctionKey->state.ToWord(); }},
        {GL_POLYGON_BIT, [&] { glPolygonOffset(1, 2); }, [](auto& c) { return c.polygon->offsetUnits; }},
        {GL_POLYGON_STIPPLE_BIT, [&] { glPolygonStipple(kStipple); },
         [](auto& c) { return c.polygonStipple->rows[9]; }},
        {GL_SCISSOR_BIT, [&] { glScissor(1, 2, 3, 4); }, [](auto& c) { return c.scissor->ScissorBox.x; }},
        {GL_STENCIL_BUFFER_BIT, [&] { glStencilMask(1); }, [](auto& c) { return c.stencil->writeMask; }},
        {GL_TEXTURE_BIT, [&] { ctx().unitKeys->unitKeyB[2] = 5; }, [](auto& c) { return c.unitKeys->unitKeyB[2]; }},
        {GL_TEXTURE_BIT, [&] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); },
         [](auto& c) { return c.textureUnits->units[0].env.mode; }},
        {GL_TEXTURE_BIT, [&] { glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR); },
         [](auto& c) { return c.textureUnits->units[0].texGen[0].genMode; }},
        {GL_TEXTURE_BIT, [&] { glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE); },
         [](auto& c) { return c.unitKeys->PointCoordReplaceMask; }},
        {GL_TEXTURE_BIT, [&] { glBindTexture(GL_TEXTURE_2D, 5); },
         [](auto& c) { return c.textureBindings->boundTextures[0][kTexture2D]->name; }},
        // Last of the texture group's, as the changes above are made on the first unit.
        {GL_TEXTURE_BIT, [&] { glActiveTextureARB(GL_TEXTURE1); },
         [](auto& c) { return c.activeTexture->ActiveTextureUnit; }},
        {GL_TEXTURE_BIT | GL_ENABLE_BIT, [&] { glEnable(GL_TEXTURE_3D); },
         [](auto& c) { return c.textureEnables->TexImageUnitEnables[0].ToWord(); }},
        {GL_TRANSFORM_BIT, [&] { glClipPlane(GL_CLIP_PLANE5, kPlane); },
         [](auto& c) { return c.transform->EyeClipPlanes[5][3]; }},
        {GL_TRANSFORM_BIT, [&] { glMatrixMode(GL_COLOR); },
         [](auto& c) { return c.transform->CurrentMatrixStack == &c.transform->ColorStack; }},
        {GL_VIEWPORT_BIT, [&] { glDepthRange(1, 0); }, [](auto& c) { return c.mapping->ViewportScale[kZ]; }},
        {GL_MULTISAMPLE_BIT, [&] { glSampleCoverage(0, 0); }, [](auto& c) { return c.multisample->coverageValue; }},
        Capability(GL_MULTISAMPLE_BIT, GL_SAMPLE_COVERAGE, FragmentEnable::kSampleCoverage),
        Capability(GL_COLOR_BUFFER_BIT, GL_BLEND, FragmentEnable::kBlend),
        Capability(GL_FOG_BIT, GL_FOG, FogEnable::kFixedFog),
        Capability(GL_LIGHTING_BIT, GL_LIGHTING, LightingEnable::kLighting),
        Capability(GL_LIGHTING_BIT, GL_COLOR_MATERIAL, ColorEnable::kColorMaterial),
        Capability(GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT, GL_POLYGON_STIPPLE, RasterEnable::kPolygonStipple),
        Capability(GL_POINT_BIT, GL_POINT_SMOOTH, RasterEnable::kPointSmooth),
        Capability(GL_TRANSFORM_BIT, GL_NORMALIZE, TransformEnable::kNormalize),
        Capability(GL_EVAL_BIT, GL_AUTO_NORMAL, VertexEnable::kAutoNormal),
        Capability(0, GL_PN_TRIANGLES_ZRV, PatchEnable::kPnTriangles),
    };
  }
};

// The outer push saves everything and the inner push one group, so the inner pop shows what that
// group restores and the outer pop resets the value for the next round. With the GL_BLEND probe,
// the value must come back under GL_COLOR_BUFFER_BIT and GL_ENABLE_BIT and stay changed under the
// other 30 bits.
TEST_F(Attributes, AMaskRestoresItsOwnGroupAndNoOther) {
  ctx().validation->ValidateProc = CoreClearDirtyState;
  for (const Probe& probe : Probes()) {
    const double initial = probe.read(ctx());
    // Walks all 32 bits, including those that name no group; shifting the top bit out gives zero
    // and ends the loop.
    for (GLbitfield group = 1; group; group <<= 1) {
      glPushAttrib(~0u);
      glPushAttrib(group);
      probe.change();
      glPopAttrib();
      // Compares two truths, so it fails both when an owning group does not restore the value and
      // when a foreign group does.
      EXPECT_EQ(probe.read(ctx()) == initial, (probe.groups & group) != 0)
          << std::hex << probe.groups << " by " << group;
      glPopAttrib();
      // Stops the test here, since the following rounds would start from a changed value and
      // report misleading failures.
      ASSERT_EQ(probe.read(ctx()), initial);
    }
  }
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
}

TEST_F(Attributes, ACopyCarriesEveryGroupButMultisampleToAContextThatIsNotCurrent) {
  test::BareContext bare(Description());
  GlContext& other = bare.context();
  // The second context has no drawable during the copy. The pointer is kept and put back at the
  // end, before the BareContext is destroyed.
  Drawable* const otherDrawable = std::exchange(other.drawable, nullptr);
  // The probes issue plain GL commands, which go to the current context, so the source has to be
  // current before they run.
  IcdSetCurrentContext(&ctx());

  const std::vector<Probe> probes = Probes();
  for (const Probe& probe : probes) probe.change();
  ASSERT_TRUE(CoreCopyContextState(other, ctx(), ~0u));
  for (const Probe& probe : probes) {
    // The exception is for probes owned by GL_MULTISAMPLE_BIT alone, such as the coverage value.
    // GL_SAMPLE_COVERAGE also belongs to the enable group, so its flag is expected to arrive in
    // the other context.
    EXPECT_EQ(probe.read(other) == probe.read(ctx()), probe.groups != GL_MULTISAMPLE_BIT) << std::hex << probe.groups;
  }
  other.drawable = otherDrawable;
}

// Failure must be all or nothing: the readings taken from the other context beforehand have to
// match afterwards in every probe, so a copy that stops halfway would show up here.
TEST_F(Attributes, ACopyThatFindsNoMemoryLeavesTheOtherContextAsItWas) {
  test::BareContext bare(Description());
  GlContext& other = bare.context();
  Drawable* const otherDrawable = std::exchange(other.drawable, nullptr);
  IcdSetCurrentContext(&ctx());

  const std::vector<Probe> probes = Probes();
  std::vector<double> before;
  for (const Probe& probe : probes) before.push_back(probe.read(other));
  for (const Probe& probe : probes) probe.change();
  // Armed after the probes have run, so that none of their commands uses up the failure meant for
  // the copy.
  FailNextAllocation();
  EXPECT_FALSE(CoreCopyContextState(other, ctx(), ~0u));
  for (size_t i = 0; i < probes.size(); ++i)
    EXPECT_EQ(probes[i].read(other), before[i]) << std::hex << probes[i].groups;
  other.drawable = otherDrawable;
}

// The push happens with tracking off, and the pop has to undo the enable made after it. With
// tracking still in place, the initial white current color would be written into the front
// material, which would then differ from the default record.
TEST_F(Attributes, PoppingColorMaterialStopsTheTrackingAtOnce) {
  glEnable(GL_LIGHTING);
  glPushAttrib(GL_LIGHTING_BIT);
  glEnable(GL_COLOR_MATERIAL);
  glPopAttrib();
  // Called directly through its slot with no validation in between, so the pop itself must have
  // left the right procedure there.
  ctx().vertexProcs->ColorProc(ctx());
  EXPECT_EQ(ctx().faceMaterials->materials[kFrontFace], MaterialRecord{});
}

// Changes the object itself rather than the binding, which shows that the texture group saves the
// parameters of bound textures too. The texture sits on the second unit while the first is active,
// so the restore has to reach beyond the active unit.
TEST_F(Attributes, TheBoundTextureGetsItsParametersBack) {
  TextureObject texture;
  // The object is a local, so the original pointer is kept and put back before the function ends;
  // otherwise the binding would outlive the texture.
  TextureObject* const original = std::exchange(ctx().textureBindings->boundTextures[1][kTexture2D], &texture);
  ctx().layerTextures->SetTextureWrapT = test::Recorder<"SetTextureWrapT">;
  glPushAttrib(GL_TEXTURE_BIT);
  texture.wrapT = GL_CLAMP;
  glPopAttrib();
  EXPECT_EQ(texture.wrapT, GL_REPEAT);
  // Restoring the field is not enough: the layer has to be told of the wrap mode through its own
  // slot.
  EXPECT_THAT(TakeCalls(), ::testing::Contains("SetTextureWrapT"));
  // Restoring a texture of another unit must not leave that unit selected.
  EXPECT_EQ(ctx().activeTexture->ActiveTextureUnit, 0u);
  ctx().textureBindings->boundTextures[1][kTexture2D] = original;
}

// Runs the same sequence on the server and the client stack. The two are separate, so the second
// round starts with an empty stack although the first round leaves its own full.
TEST_F(Attributes, BothStacksReportTheirEndsAndALackOfMemory) {
  for (const auto& [push, pop] : {std::pair{&glPushAttrib, &glPopAttrib}, {glPushClientAttrib, glPopClientAttrib}}) {
    FailNextAllocation();
    push(0);
    EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
    // The underflow proves that the failed push left no level behind.
    pop();
    EXPECT_EQ(TakeError(), GL_STACK_UNDERFLOW);
    // Sixteen levels fit; the seventeenth push, just below, is the one that overflows.
    for (int level = 0; level < 16; ++level) push(~0u);
    EXPECT_EQ(TakeError(), GL_NO_ERROR);
    push(0);
    EXPECT_EQ(TakeError(), GL_STACK_OVERFLOW);
  }
}

// Fields are written directly as well as through commands, so that the pop is tested on the
// records and on the masks derived from them. The last two expectations fix what a pop leaves
// alone.
TEST_F(Attributes, ClientStateComesBackWithTheMasksThatDescribeIt) {
  VertexArrayState& arrays = *ctx().arrays;
  const int32_t stride = arrays.ArrayRecords[kColorArray].stride;
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  ctx().pixel->unpack.alignment = 1;
  glEnableClientState(GL_WEIGHT_ARRAY_ARB);
  arrays.ArrayRecords[kColorArray].stride = 44;
  // Set by hand to a value that no longer fits once the old stride is back; the pop has to clear
  // it along with the enabled arrays.
  arrays.FastFormatArrays = ArrayBit(kColorArray);
  arrays.ClientActiveVertexStream = 1;
  arrays.EnabledGenericArrays = 1;
  arrays.ArrayRecords[kGenericArray].variantId = 7;
  glPopClientAttrib();

  // The initial unpack alignment in OpenGL is 4.
  EXPECT_EQ(ctx().pixel->unpack.alignment, 4);
  EXPECT_FALSE(glIsEnabled(GL_WEIGHT_ARRAY_ARB));
  EXPECT_EQ(arrays.ArrayRecords[kColorArray].stride, stride);
  // Combining the masks with OR checks that both are empty at once.
  EXPECT_EQ(arrays.FastFormatArrays | arrays.EnabledArrays, 0u);
  // The active stream and the variant of the generic array are not part of what a pop restores, so
  // the values written after the push remain.
  EXPECT_EQ(arrays.ClientActiveVertexStream, 1u);
  EXPECT_EQ(arrays.ArrayRecords[kGenericArray].variantId, 7u);
}

}  // namespace
}  // namespace zrv::gl
