// The boards and applications that the driver treats specially.
#pragma once

namespace zrv::gl {

// Whether the adapter, or the calling thread's active window, is one of those that get special treatment.
bool IcdIsListedBoard();
bool IcdIsListedApplication();

}  // namespace zrv::gl
