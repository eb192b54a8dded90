// The hardware-independent state of a context, one member for each topic. GlContext derives from it.
// A value-initialised record holds GL's initial values, as far as they do not depend on the pixel format or the chip.
#pragma once

#include "opengl/base/limits.h"
#include "opengl/state/array_state.h"
#include "opengl/state/attrib_stack_state.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/current_state.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_state.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"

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
