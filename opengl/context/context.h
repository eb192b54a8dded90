// A rendering context: one member for each topic, whose type lives in the header of the code that owns the topic.
// It is constructed in zeroed memory and destroyed like any object, so members may have initialisers and own memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/fixed_text.h"
#include "opengl/base/allocation.h"
#include "opengl/base/cpu_features.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/context/core_state.h"
#include "opengl/state/buffer_access.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/context_settings.h"
#include "opengl/state/device.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/object_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/stream_chunks.h"
#include "opengl/state/video_memory.h"

namespace zrv::gl {

struct Drawable;

struct GlContext : CoreState {
  // The front end.
  DispatchTable* dispatch = nullptr;  // The table that the entry stubs jump through.
  GLenum PendingGlError = GL_NO_ERROR;
  ContextHandleRecord handle;
  ContextSettings settings;
  DrawableFormat format;
  int generation = 0;  // Of the adapter, 1 to 4.
  uint32_t CpuFeatures = 0;
  int IndexAsColor = 0;  // The layer plane: above 0, colour indices are kept as red values.
  bool SharesObjects = false;
  bool beingDestroyed = false;
  bool everCurrent = false;
  Drawable* drawable = nullptr;  // Both are null unless the context is current.
  Drawable* readDrawable = nullptr;

  // The hardware layer.
  LayerProcSlots layer;
  LayerStateHooks hooks;
  void* layerState = nullptr;       // Zeroed memory behind the context, aligned to 64; only the layer knows its type.
  size_t layerTextureDataSize = 0;  // Of the layer's private part of a texture object.
  bool PerDrawUploadEnabled = true;

  // Named objects.
  ObjectState objects;
  ProgramState programs;
  FragmentShaderState fragmentShaders;

  // The kernel interface.
  CommandBufferState commands;
  KifDevice device;
  VideoMemoryState videoMemory;
  StreamState streams;
  BufferAccessState access;

  // Large and seldom touched, so last.
  DispatchTable immediate;  // The layers write their entries into this copy of ImmediateDispatchTable.
  DispatchTable compile;    // Current between glNewList and glEndList.
  FixedText<128> rendererString;
  FixedText<4096> extensionString;
  FixedText<1024> wglExtensionString;
};

}  // namespace zrv::gl
