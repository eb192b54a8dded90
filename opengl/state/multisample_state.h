// The sample coverage that multisampling applies.
#pragma once

namespace zrv::gl {

struct MultisampleState {
  float coverageValue = 1.0f;
  bool coverageInvert = false;
};

}  // namespace zrv::gl
