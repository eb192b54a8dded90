// Saving and restoring the groups of server state, for the attribute stack and for copies between contexts.
#pragma once

#include <GL/gl.h>

#include <array>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/multisample_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_parameters.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_unit_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/viewport_correction.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {

struct SavedTransform {
  GLenum matrixMode = GL_MODELVIEW;
  uint32_t vertexUnit = 0;
  std::array<Vec4, kMaxClipPlanes> eyeClipPlanes{};
  std::array<Vec4, kMaxClipPlanes> clipSpaceClipPlanes{};
};

struct SavedTextures {
  uint32_t activeUnit = 0;
  uint32_t matrixUnit = 0;
  uint32_t imageUnits = 0;  // those whose bindings were saved
  std::array<TextureUnitState, kTextureUnitSlots> units{};
  // The parameters of each unit's bound textures.
  std::array<std::array<TextureParameters, kTextureTargetCount>, kTextureUnitSlots> targets{};
  std::array<uint32_t, kTextureUnitSlots> unitKeyA{};
  std::array<uint32_t, kTextureUnitSlots> unitKeyB{};
};

// Every capability word, as GL_ENABLE_BIT and the copy of a context carry them.
struct SavedEnables {
  FragmentEnables fragment;
  FogEnables fog;
  RasterEnables raster;
  LightingEnables lighting;
  ColorEnables color;
  TransformEnables transform;
  VertexEnables vertex;
  PatchEnables patch;
  VertexProgramEnables vertexProgram;
  FragmentProgramEnables fragmentProgram;
  FragmentInputEnables fragmentInput;
  TextureEnables texture;
};

// Only the groups of `mask` are meaningful, and the enables, of which nearly every group has some.
struct AttribEntry {
  GLbitfield mask = 0;
  SavedEnables enables;
  FeatureState features;

  AccumState accum;
  ColorBufferState colorBuffer;
  DrawBufferState drawBuffers;
  CurrentAttributes current;
  RasterPosition raster;
  DepthState depth;
  EvalGridState grid;
  FogState fog;
  HintState hints;
  LightingState lighting;  // with the lights and the materials, the GL_LIGHTING_BIT group
  LightSources lightSources;
  FaceMaterials faceMaterials;
  LineState line;
  GLuint listBase = 0;
  PixelTransferState pixelTransfer;
  ReadBufferState readBuffer;
  PointState point;
  PolygonState polygon;
  PolygonStippleState polygonStipple;
  ScissorState scissor;
  StencilState stencil;
  SavedTextures textures;
  SavedTransform transform;
  ViewportState viewport;
  ViewportCorrection viewportCorrection;
  MultisampleState multisample;
};

}  // namespace zrv::gl
