// The settings of how a context compiles its shaders and logs the fourth generation's library, read once when it is
// created.
#pragma once

namespace zrv::gl {

struct ShaderSettings {
  bool vertexShaderFrontOptimize = false;
  bool vertexShaderPreOptimize = false;
  bool vertexShaderPostOptimize = false;
  bool lwpLog = false;
  bool lwpLogUnbuffered = false;
};

}  // namespace zrv::gl
