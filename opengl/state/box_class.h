// Where a bounding box lies against the view volume and the user's clip planes.
#pragma once

namespace zrv::gl {

enum class BoxClass { kInside = 0, kOutside = 1, kPartlyInside = 2 };

}  // namespace zrv::gl
