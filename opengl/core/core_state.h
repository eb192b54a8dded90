// The hardware-independent state of a context, one member for each topic. GlContext derives from it.
// A value-initialised record holds GL's initial values, as far as they do not depend on the pixel format or the chip.
#pragma once

#include "opengl/core/limits.h"
#include "opengl/core/proc_slots.h"
#include "opengl/core/query/eval_state.h"
#include "opengl/core/query/feedback_state.h"
#include "opengl/core/state/attrib_stack_state.h"
#include "opengl/core/state/enable_state.h"
#include "opengl/core/state/fragment_state.h"
#include "opengl/core/state/raster_state.h"
#include "opengl/core/state/validation_state.h"
#include "opengl/core/transform/lighting_state.h"
#include "opengl/core/transform/transform_state.h"
#include "opengl/core/vertex/array_state.h"
#include "opengl/core/vertex/current_state.h"
#include "opengl/core/vertex/generic_state.h"
#include "opengl/core/vertex/staging_state.h"
#include "opengl/dlist/list_state.h"
#include "opengl/shading/fixed/generator_state.h"
#include "opengl/shading/fixed_function_key.h"
#include "opengl/shading/fragment/context_state.h"
#include "opengl/shading/vshader/shader_state.h"
#include "opengl/swrast/buffer_record.h"
#include "opengl/swrast/curvetta/curvetta_state.h"
#include "opengl/swrast/geometry_state.h"
#include "opengl/swrast/pipeline_state.h"
#include "opengl/texture/pixel_state.h"
#include "opengl/texture/texture_state.h"

namespace zrv::gl {

struct CoreState {
  ValidationState validation;
  PathState path;
  ImplementationLimits limits;
  CoreProcSlots procs;
  EnableState enables;
  FeatureState features;

  // Vertices.
  CurrentAttributes current;
  RasterPosition raster;
  VertexBlendState vertexBlend;
  VertexArrayState arrays;
  GenericAttributeState genericAttributes;
  G2VertexBuffer staging;
  EvaluatorState eval;
  SwVertexBuffer vertexBuffer;  // filled between glBegin and glEnd on the software path
  SwGeometryState geometry;
  TexCoordSources texCoordSources;
  CurvettaSettings pnTriangles;
  CurvettaState curvetta;

  // Transform and lighting.
  TransformState transform;
  ViewportState viewport;
  ScissorState scissor;
  WindowMapping mapping;
  ColorScaling scaling;
  LightingState lighting;
  DerivedLighting derivedLighting;
  FixedFunctionStateKey fixedFunctionKey;
  FixedFunctionState fixedFunction;
  VertexShaderState vertexShader;

  // Rasterisation.
  PointState point;
  LineState line;
  PolygonState polygon;
  PolygonStippleState polygonStipple;
  TextureState texture;
  PixelState pixel;
  FogState fog;
  FragmentProgramContextState fragmentProgram;
  HintState hints;
  FeedbackState feedback;
  SelectionState selection;
  SwPipelineState pipeline;

  // Fragments and buffers.
  ColorBufferState colorBuffer;
  DepthState depth;
  StencilState stencil;
  AccumState accum;
  MultisampleState multisample;
  AlphaTestTable alphaTest;
  DrawBufferState drawBuffers;
  SurfaceSelection surfaces;
  SwBufferSet buffers;
  FrameState frame;

  ListState lists;
  AttribStacks attribStacks;
};

}  // namespace zrv::gl
