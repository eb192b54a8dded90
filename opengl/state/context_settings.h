// The settings that a context reads once, when it is created: one record for each part of the driver that reads them.
// The settings are read from the registry into this whole, and the context keeps each part as a member of its own.
#pragma once

#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {

struct ContextSettings : VertexPathSettings,
                         RasterPathSettings,
                         SubmissionSettings,
                         TextureSettings,
                         EngineSettings,
                         ShaderSettings {};

}  // namespace zrv::gl
