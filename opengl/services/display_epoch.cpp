#include "opengl/services/display_epoch.h"

#include <atomic>

namespace zrv::gl {
namespace {

// Atomic, so threads can raise and read it without holding a lock.
constinit std::atomic<uint32_t> displayEpoch;

}  // namespace

void IcdDistrustVideoCopies() { ++displayEpoch; }

uint32_t IcdDisplayEpoch() { return displayEpoch; }

}  // namespace zrv::gl
