// Which of the hardware and software paths the last validation chose.
#pragma once

namespace zrv::gl {

struct PathState {
  bool ForceSoftwareTransform = false;
  bool SoftwareTransformActive = false;
  bool SoftwareRasterPath = false;
  bool BoundTexturesValid = false;
};

}  // namespace zrv::gl
