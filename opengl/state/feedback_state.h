// The render mode, and the application's buffers that take the place of drawing in feedback and selection modes.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct FeedbackState {
  GLenum RenderMode = GL_RENDER;

  GLenum FeedbackType = GL_2D;
  float* FeedbackBase = nullptr;
  int32_t FeedbackSize = 0;
  float* FeedbackWritePosition = nullptr;
  bool FeedbackOverflow = false;
  bool LineStippleContinues = false;  // false when the next line restarts the pattern
};

struct SelectionState {
  GLuint* SelectBase = nullptr;
  int32_t SelectSize = 0;
  GLuint* SelectWritePosition = nullptr;
  bool SelectOverflow = false;
  int32_t SelectHitCount = 0;
  bool SelectHitOpen = false;          // there is a hit record for the name stack as it stands
  GLuint* SelectOpenRecord = nullptr;  // its minimum depth

  std::array<GLuint, kMaxNameStackDepth> nameStack{};
  GLuint* NameStackBase = nameStack.data();
  GLuint* NameStackTop = NameStackBase;  // one past the top name
};

}  // namespace zrv::gl
