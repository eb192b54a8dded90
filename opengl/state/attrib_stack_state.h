// The server and client attribute stacks. An entry is allocated when its level is first used, and then kept.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct AttribEntry;
struct ClientAttribEntry;

template <typename Entry, uint32_t kLevels>
struct AttribStack {
  std::array<Entry*, kLevels> entries{};
  uint32_t depth = 0;  // entries pushed
};

struct AttribStacks {
  AttribStack<AttribEntry, kAttribStackDepth> server;
  AttribStack<ClientAttribEntry, kClientAttribStackDepth> client;
};

}  // namespace zrv::gl
