// The pixel format of a drawable or a context, as the front end derives it from a pixel-format descriptor: one record
// for each part of the driver that reads it. The drawable holds the whole; the context keeps each part as a member of
// its own.
#pragma once

#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_mode_format.h"

namespace zrv::gl {

struct DrawableFormat : ColorModeFormat, ChannelFormat, AncillaryFormat, BufferSetFormat {
  friend bool operator==(const DrawableFormat&, const DrawableFormat&) = default;
};

}  // namespace zrv::gl
