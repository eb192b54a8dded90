/*
 * Builds a context's extension string from a static table, then makes its dispatch tables and its
 * sets of offered capabilities agree with it. An extension counts as advertised when the context's
 * generation is high enough and a predicate finds its commands in the immediate table. The same
 * test then decides which capability flags are offered and which groups of commands are withdrawn.
 * Since withdrawing overwrites the slots that the predicates read, all the reading has to come
 * before the first withdrawal. Nothing here puts a withdrawn command back.
 */
#include "opengl/frontend/context_strings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/fixed_text.h"
#include "opengl/context/context.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// Each list of slots gives a separate plain function, whose address can stand in the isOffered
// field of a table row.
template <auto... kSlots>
bool Offers(const GlContext& ctx) {
  // Every slot named has to be offered. For GL_ARB_multitexture, a context with glTexImage2D but
  // without glActiveTextureARB gives false.
  return (IsOffered(ctx.immediate->*kSlots) && ...);
}

using T = DispatchTable;

// Many extensions add only tokens to existing commands and have no entry point that could be
// tested. One core command of the same area answers for them: GL_ARB_shadow, for example, goes by
// glTexImage2D.
constexpr auto kTextures = Offers<&T::glTexImage2D>;
constexpr auto kTextureEnv = Offers<&T::glTexEnvi>;
constexpr auto kPixels = Offers<&T::glDrawPixels>;
constexpr auto kLighting = Offers<&T::glLightModeli>;
constexpr auto kBlending = Offers<&T::glBlendEquationEXT>;

// Both compression rows use this, so GL_ARB_texture_compression and
// GL_EXT_texture_compression_s3tc appear or disappear together.
bool CompressesTextures(const GlContext& ctx) {
  return ctx.textureSettings->textureCompression && Offers<&T::glCompressedTexImage2DARB>(ctx);
}

// With the generation in its table row, three conditions decide GL_ZRV_pn_triangles: generation 2
// or later, this setting and the command. Failing one of them also withdraws the glPNTriangles
// commands and the kPnTriangles capability.
bool TessellatesPatches(const GlContext& ctx) {
  return ctx.rasterPathSettings->curvettaMode && Offers<&T::glPNTrianglesiZRV>(ctx);
}

bool KeepsBufferRegions(const GlContext& ctx) {
  return ctx.rasterPathSettings->bufferRegions && Offers<&T::glNewBufferRegion>(ctx);
}

// One row of the extension table. The predicate sees only the context; the generation is compared
// separately in Advertises.
struct Extension {
  std::string_view name;
  bool (*isOffered)(const GlContext&);
  // The lowest generation that advertises the extension. A row that leaves it out asks for
  // generation 1, so from there on its predicate alone decides.
  int firstGeneration = 1;
};

// The order of the rows is the order of the names in the string. The tables below refer to rows by
// name, and a name that is not found counts as not advertised, so a spelling that differs between
// the tables would withdraw a group from every context. GL_ARB_vertex_program and
// GL_ARB_fragment_program test the same command, so only the generation separates them: generation
// 2 can list the first but not the second.
constexpr Extension kExtensions[] = {
    {"GL_ARB_depth_texture", kTextures, 3},
    {"GL_ARB_fragment_program", Offers<&T::glProgramStringARB>, 3},
    {"GL_ARB_multisample", Offers<&T::glSampleCoverage>},
    {"GL_ARB_multitexture", Offers<&T::glActiveTextureARB, &T::glTexImage2D>},
    {"GL_ARB_point_parameters", Offers<&T::glPointParameterfARB>},
    {"GL_ARB_shadow", kTextures, 3},
    {"GL_ARB_shadow_ambient", kTextures, 3},
    {"GL_ARB_texture_border_clamp", kTextures},
    {"GL_ARB_texture_compression", CompressesTextures},
    {"GL_ARB_texture_cube_map", kTextures},
    {"GL_ARB_texture_env_add", kTextureEnv},
    {"GL_ARB_texture_env_combine", kTextureEnv},
    {"GL_ARB_texture_env_crossbar", kTextureEnv},
    {"GL_ARB_texture_env_dot3", kTextureEnv},
    {"GL_ARB_texture_mirrored_repeat", kTextures},
    {"GL_ARB_transpose_matrix", Offers<&T::glLoadTransposeMatrixfARB>},
    {"GL_ARB_vertex_blend", Offers<&T::glVertexBlendARB>},
    {"GL_ARB_vertex_program", Offers<&T::glProgramStringARB>, 2},
    {"GL_ARB_window_pos", Offers<&T::glWindowPos2fARB>},
    {"GL_EXT_abgr", kPixels},
    {"GL_EXT_bgra", kPixels},
    {"GL_EXT_blend_color", Offers<&T::glBlendColorEXT>, 2},
    {"GL_EXT_blend_func_separate", Offers<&T::glBlendFuncSeparateEXT>, 2},
    {"GL_EXT_blend_minmax", kBlending, 2},
    {"GL_EXT_blend_subtract", kBlending, 2},
    {"GL_EXT_compiled_vertex_array", Offers<&T::glLockArraysEXT>},
    {"GL_EXT_draw_range_elements", Offers<&T::glDrawRangeElements>},
    {"GL_EXT_fog_coord", Offers<&T::glFogCoordfEXT>},
    {"GL_EXT_multi_draw_arrays", Offers<&T::glMultiDrawArraysEXT>},
    {"GL_EXT_packed_pixels", kPixels},
    {"GL_EXT_point_parameters", Offers<&T::glPointParameterfARB>},
    {"GL_EXT_rescale_normal", kLighting},
    {"GL_EXT_secondary_color", Offers<&T::glSecondaryColor3fEXT>},
    {"GL_EXT_separate_specular_color", kLighting},
    {"GL_EXT_stencil_wrap", Offers<&T::glStencilOp>},
    {"GL_EXT_texture3D", Offers<&T::glTexImage3DEXT>},
    {"GL_EXT_texture_compression_s3tc", CompressesTextures},
    {"GL_EXT_texture_edge_clamp", kTextures},
    {"GL_EXT_texture_env_add", kTextureEnv},
    {"GL_EXT_texture_env_combine", kTextureEnv},
    {"GL_EXT_texture_env_dot3", kTextureEnv},
    {"GL_EXT_texture_filter_anisotropic", kTextures},
    {"GL_EXT_texture_lod_bias", kTextureEnv},
    {"GL_EXT_texture_object", Offers<&T::glBindTexture>},
    {"GL_EXT_vertex_array", Offers<&T::glVertexPointerEXT>},
    {"GL_EXT_vertex_shader", Offers<&T::glBeginVertexShaderEXT>, 2},
    {"GL_HP_occlusion_test", Offers<&T::glBeginOcclusionQueryNV>},
    {"GL_KTX_buffer_region", KeepsBufferRegions},
    {"GL_NV_occlusion_query", Offers<&T::glBeginOcclusionQueryNV>},
    {"GL_NV_point_sprite", Offers<&T::glPointParameteriNV, &T::glTexEnvi>, 2},
    {"GL_NV_texgen_reflection", Offers<&T::glTexGeni>},
    {"GL_NV_texture_rectangle", kTextures},
    {"GL_SGIS_generate_mipmap", kTextures},
    {"GL_SGIS_texture_lod", kTextures},
    {"GL_WIN_swap_hint", Offers<&T::glAddSwapHintRectWIN>},
    {"GL_ZRV_draw_buffers", Offers<&T::glDrawBuffersZRV>, 3},
    {"GL_ZRV_element_array", Offers<&T::glDrawElementArrayZRV>, 2},
    {"GL_ZRV_envmap_bumpmap", Offers<&T::glTexBumpParameterfvZRV>},
    {"GL_ZRV_fragment_shader", Offers<&T::glBeginFragmentShaderZRV>, 2},
    {"GL_ZRV_map_object_buffer", Offers<&T::glMapObjectBufferZRV>},
    {"GL_ZRV_pn_triangles", TessellatesPatches, 2},
    {"GL_ZRV_separate_stencil", Offers<&T::glStencilOpSeparateZRV>, 3},
    {"GL_ZRV_texture_env_combine3", kTextureEnv},
    {"GL_ZRV_texture_mirror_once", kTextures},
    {"GL_ZRV_vertex_array_object", Offers<&T::glArrayObjectZRV>},
    {"GL_ZRV_vertex_streams", Offers<&T::glVertexStream3fZRV>},
};

// Commands of the extensions named and of no other. Where a context advertises none of those extensions, the road that
// it draws on does not run them, and it offers none of the commands either.
struct CommandGroup {
  // The commands stay if at least one of these is advertised. A group with a single name leaves
  // the second element unset, which matches no row.
  std::array<std::string_view, 2> extensions;
  void (*withdraw)(GlContext&);
};

// Only the type of the argument matters, not its value: it supplies the signature for which
// IcdUnsupportedCommand is instantiated, so that the result can be assigned to the slot without a
// cast.
template <typename Result, typename... Parameters>
constexpr auto UnsupportedLike(Result (*)(Parameters...)) {
  return &IcdUnsupportedCommand<Result, Parameters...>;
}

// From the table that lists compile as well, so that a list cannot record what the context does not offer.
template <auto... kSlots>
void Withdraw(GlContext& ctx) {
  ((ctx.immediate->*kSlots = UnsupportedLike(ctx.immediate->*kSlots)), ...);
  ((ctx.compile->*kSlots = UnsupportedLike(ctx.compile->*kSlots)), ...);
}

// Commands that two extensions share need a group that names both. On generation 2 with
// glProgramStringARB offered, GL_ARB_fragment_program is not listed but GL_ARB_vertex_program is,
// so the shared program commands stay. A slot that a predicate tests is not necessarily withdrawn:
// GL_NV_point_sprite also tests glTexEnvi, which is left alone because core texturing uses it.
constexpr CommandGroup kCommandGroups[] = {
    {{"GL_ARB_vertex_program", "GL_ARB_fragment_program"},
     Withdraw<&T::glProgramStringARB, &T::glBindProgramARB, &T::glDeleteProgramsARB, &T::glGenProgramsARB,
              &T::glProgramEnvParameter4fARB, &T::glProgramEnvParameter4fvARB, &T::glProgramEnvParameter4dARB,
              &T::glProgramEnvParameter4dvARB, &T::glProgramLocalParameter4fARB, &T::glProgramLocalParameter4fvARB,
              &T::glProgramLocalParameter4dARB, &T::glProgramLocalParameter4dvARB, &T::glGetProgramEnvParameterfvARB,
              &T::glGetProgramEnvParameterdvARB, &T::glGetProgramLocalParameterfvARB,
              &T::glGetProgramLocalParameterdvARB, &T::glGetProgramivARB, &T::glGetProgramStringARB,
              &T::glIsProgramARB>},
    {{"GL_ARB_vertex_program"},
     Withdraw<&T::glVertexAttrib1sARB, &T::glVertexAttrib1svARB, &T::glVertexAttrib1fARB, &T::glVertexAttrib1fvARB,
              &T::glVertexAttrib1dARB, &T::glVertexAttrib1dvARB, &T::glVertexAttrib2sARB, &T::glVertexAttrib2svARB,
              &T::glVertexAttrib2fARB, &T::glVertexAttrib2fvARB, &T::glVertexAttrib2dARB, &T::glVertexAttrib2dvARB,
              &T::glVertexAttrib3sARB, &T::glVertexAttrib3svARB, &T::glVertexAttrib3fARB, &T::glVertexAttrib3fvARB,
              &T::glVertexAttrib3dARB, &T::glVertexAttrib3dvARB, &T::glVertexAttrib4sARB, &T::glVertexAttrib4svARB,
              &T::glVertexAttrib4fARB, &T::glVertexAttrib4fvARB, &T::glVertexAttrib4dARB, &T::glVertexAttrib4dvARB,
              &T::glVertexAttrib4NubARB, &T::glVertexAttrib4bvARB, &T::glVertexAttrib4ivARB, &T::glVertexAttrib4ubvARB,
              &T::glVertexAttrib4usvARB, &T::glVertexAttrib4uivARB, &T::glVertexAttrib4NbvARB,
              &T::glVertexAttrib4NsvARB, &T::glVertexAttrib4NivARB, &T::glVertexAttrib4NubvARB,
              &T::glVertexAttrib4NusvARB, &T::glVertexAttrib4NuivARB, &T::glVertexAttribPointerARB,
              &T::glEnableVertexAttribArrayARB, &T::glDisableVertexAttribArrayARB, &T::glGetVertexAttribdvARB,
              &T::glGetVertexAttribfvARB, &T::glGetVertexAttribivARB, &T::glGetVertexAttribPointervARB>},
    {{"GL_EXT_vertex_shader"},
     Withdraw<&T::glBeginVertexShaderEXT, &T::glEndVertexShaderEXT, &T::glBindVertexShaderEXT,
              &T::glGenVertexShadersEXT, &T::glDeleteVertexShaderEXT, &T::glShaderOp1EXT, &T::glShaderOp2EXT,
              &T::glShaderOp3EXT, &T::glSwizzleEXT, &T::glWriteMaskEXT, &T::glInsertComponentEXT,
              &T::glExtractComponentEXT, &T::glGenSymbolsEXT, &T::glSetInvariantEXT, &T::glSetLocalConstantEXT,
              &T::glVariantbvEXT, &T::glVariantsvEXT, &T::glVariantivEXT, &T::glVariantfvEXT, &T::glVariantdvEXT,
              &T::glVariantubvEXT, &T::glVariantusvEXT, &T::glVariantuivEXT, &T::glVariantPointerEXT,
              &T::glEnableVariantClientStateEXT, &T::glDisableVariantClientStateEXT, &T::glBindLightParameterEXT,
              &T::glBindMaterialParameterEXT, &T::glBindTexGenParameterEXT, &T::glBindTextureUnitParameterEXT,
              &T::glBindParameterEXT, &T::glIsVariantEnabledEXT, &T::glGetVariantBooleanvEXT,
              &T::glGetVariantIntegervEXT, &T::glGetVariantFloatvEXT, &T::glGetVariantPointervEXT,
              &T::glGetInvariantBooleanvEXT, &T::glGetInvariantIntegervEXT, &T::glGetInvariantFloatvEXT,
              &T::glGetLocalConstantBooleanvEXT, &T::glGetLocalConstantIntegervEXT, &T::glGetLocalConstantFloatvEXT>},
    {{"GL_ZRV_fragment_shader"},
     Withdraw<&T::glGenFragmentShadersZRV, &T::glBindFragmentShaderZRV, &T::glDeleteFragmentShaderZRV,
              &T::glBeginFragmentShaderZRV, &T::glEndFragmentShaderZRV, &T::glPassTexCoordZRV, &T::glSampleMapZRV,
              &T::glColorFragmentOp1ZRV, &T::glColorFragmentOp2ZRV, &T::glColorFragmentOp3ZRV,
              &T::glAlphaFragmentOp1ZRV, &T::glAlphaFragmentOp2ZRV, &T::glAlphaFragmentOp3ZRV,
              &T::glSetFragmentShaderConstantZRV>},
    {{"GL_ZRV_draw_buffers"}, Withdraw<&T::glDrawBuffersZRV>},
    {{"GL_ZRV_separate_stencil"}, Withdraw<&T::glStencilOpSeparateZRV, &T::glStencilFuncSeparateZRV>},
    {{"GL_ZRV_element_array"},
     Withdraw<&T::glElementPointerZRV, &T::glDrawElementArrayZRV, &T::glDrawRangeElementArrayZRV>},
    {{"GL_ZRV_pn_triangles"}, Withdraw<&T::glPNTrianglesiZRV, &T::glPNTrianglesfZRV>},
    {{"GL_EXT_blend_color"}, Withdraw<&T::glBlendColorEXT>},
    {{"GL_EXT_blend_func_separate"}, Withdraw<&T::glBlendFuncSeparateEXT>},
    {{"GL_EXT_blend_minmax", "GL_EXT_blend_subtract"}, Withdraw<&T::glBlendEquationEXT>},
    {{"GL_NV_point_sprite"}, Withdraw<&T::glPointParameteriNV, &T::glPointParameterivNV>},
};

// The capabilities that glEnable takes only where the extension that brought them is advertised.
struct OfferedCapability {
  // A row fills one of the three sets and leaves the others empty, so the loop that collects them
  // can merge all three without asking which one is meant.
  Flags<PatchEnable> patch;
  Flags<VertexProgramEnable> vertex;
  Flags<FragmentProgramEnable> fragment;
  std::string_view extension;
};

// On generation 2 with glProgramStringARB offered, the three vertex program flags become available
// while kFragmentProgram does not, as its extension starts at generation 3.
constexpr OfferedCapability kOfferedCapabilities[] = {
    {{PatchEnable::kPnTriangles}, {}, {}, "GL_ZRV_pn_triangles"},
    {{},
     {VertexProgramEnable::kVertexProgram, VertexProgramEnable::kVertexProgramPointSize,
      VertexProgramEnable::kVertexProgramTwoSide},
     {},
     "GL_ARB_vertex_program"},
    {{}, {VertexProgramEnable::kVertexShader}, {}, "GL_EXT_vertex_shader"},
    {{}, {}, {FragmentProgramEnable::kFragmentProgram}, "GL_ARB_fragment_program"},
    {{}, {}, {FragmentProgramEnable::kFragmentShader}, "GL_ZRV_fragment_shader"},
};

// The generation is compared first, so a predicate is not run for a context that is too old.
// GL_ARB_shadow on generation 2 is refused here although glTexImage2D is present.
bool Advertises(const GlContext& ctx, const Extension& extension) {
  return ctx.generation >= extension.firstGeneration && extension.isOffered(ctx);
}

// Nothing is cached: each call searches the table and reads the immediate table as it is at that
// moment. Call it only before commands are withdrawn.
bool AdvertisesNamed(const GlContext& ctx, std::string_view name) {
  return std::ranges::any_of(kExtensions, [&](const Extension& e) { return e.name == name && Advertises(ctx, e); });
}

bool AdvertisesAny(const GlContext& ctx, const CommandGroup& group) {
  return std::ranges::any_of(group.extensions, [&](std::string_view name) { return AdvertisesNamed(ctx, name); });
}

}  // namespace

// The generation, the settings and both dispatch tables must be in place by now, because the
// predicates read them and the withdrawals write to the tables.
void IcdBuildExtensionString(GlContext& ctx) {
  // Without this, a second call would append the names again.
  ctx.extensionString->Clear();
  for (const Extension& extension : kExtensions) {
    if (Advertises(ctx, extension)) ctx.extensionString->Append(extension.name, " ");
  }
  // Whether a group is advertised is decided for every group before any is withdrawn.
  std::array<bool, std::size(kCommandGroups)> advertised{};
  // The predicates read the same slots that withdraw overwrites. Collecting the answers first
  // keeps the outcome independent of the order of the groups.
  std::ranges::transform(kCommandGroups, advertised.begin(),
                         [&](const CommandGroup& group) { return AdvertisesAny(ctx, group); });
  // The loop below only adds flags, so the sets have to start empty, or capabilities from an
  // earlier call would remain.
  ctx.patchEnables->offered = {};
  ctx.vertexProgramEnables->offered = {};
  ctx.fragmentProgramEnables->offered = {};
  // This too asks AdvertisesNamed, and so belongs before the withdrawals.
  for (const OfferedCapability& offered : kOfferedCapabilities) {
    if (!AdvertisesNamed(ctx, offered.extension)) continue;
    ctx.patchEnables->offered |= offered.patch;
    ctx.vertexProgramEnables->offered |= offered.vertex;
    ctx.fragmentProgramEnables->offered |= offered.fragment;
  }
  // On generation 1 every group goes, since each extension named in kCommandGroups starts at
  // generation 2 or 3. On generation 2 the commands for draw buffers and separate stencil still
  // go, and the other groups depend on their predicates.
  for (size_t group = 0; group < advertised.size(); ++group) {
    if (!advertised[group]) kCommandGroups[group].withdraw(ctx);
  }
}

}  // namespace zrv::gl
