#include "opengl/frontend/services/context_strings.h"

#include <string_view>

#include "opengl/context/context.h"
#include "opengl/frontend/services/dispatch.h"

namespace zrv::gl {
namespace {

template <auto... kSlots>
bool Offers(const GlContext& ctx) {
  return (IsOffered(ctx.immediate.*kSlots) && ...);
}

using T = DispatchTable;

constexpr auto kTextures = Offers<&T::glTexImage2D>;
constexpr auto kTextureEnv = Offers<&T::glTexEnvi>;
constexpr auto kPixels = Offers<&T::glDrawPixels>;
constexpr auto kLighting = Offers<&T::glLightModeli>;
constexpr auto kBlending = Offers<&T::glBlendEquationEXT>;

bool CompressesTextures(const GlContext& ctx) {
  return ctx.settings.textureCompression && Offers<&T::glCompressedTexImage2DARB>(ctx);
}

bool TessellatesPatches(const GlContext& ctx) {
  return ctx.settings.curvettaMode && Offers<&T::glPNTrianglesiZRV>(ctx);
}

bool KeepsBufferRegions(const GlContext& ctx) {
  return ctx.settings.bufferRegions && Offers<&T::glNewBufferRegion>(ctx);
}

struct Extension {
  std::string_view name;
  bool (*isOffered)(const GlContext&);
  int firstGeneration = 1;
};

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

std::string_view ProcessorSuffix(uint32_t features) {
  if (features & kCpu3dNow) return " Athlon (3DNow!)";
  if (features & kCpuSse2) return " Pentium 4 (SSE2)";
  if (features & kCpuSse) return " Pentium III (SSE)";
  return "";
}

}  // namespace

void IcdBuildExtensionString(GlContext& ctx) {
  ctx.extensionString.Clear();
  for (const Extension& extension : kExtensions) {
    if (ctx.generation >= extension.firstGeneration && extension.isOffered(ctx)) {
      ctx.extensionString.Append(extension.name, " ");
    }
  }
}

void IcdAppendProcessorSuffix(GlContext& ctx) { ctx.rendererString.Append(ProcessorSuffix(ctx.CpuFeatures)); }

}  // namespace zrv::gl
