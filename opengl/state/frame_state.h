// What is known about the frame being drawn, between two swaps.
#pragma once

namespace zrv::gl {

// What is known about the frame being drawn.
struct FrameState {
  bool alphaUntouched = false;       // alpha writes have been off ever since the last swap
  bool EarlySwapFlag = false;        // the finish of a swap has been seen; FinishContext need not wait again
  bool stencilWrittenByCpu = false;  // by a pixel rectangle; a layer's clear cannot take the old values for granted
  bool insideSwap = false;           // set by whoever calls glFinish on behalf of a buffer swap
};

}  // namespace zrv::gl
