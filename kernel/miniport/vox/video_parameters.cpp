/*
 * Answers requests to read or set the TV parameters of a view. VoxHandleVideoParameters logs the
 * request, lets Serve check and carry it out on the caller's record, and logs the record again
 * with the result.
 */
#include "kernel/miniport/vox/video_parameters.h"

#include <array>

#include "common/numeric.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/messages.h"

namespace zrv::mini {
namespace {

using enum VideoParametersResult;

// The words that follow the GUID.
using LoggedFields = std::array<uint32_t, 10>;

// Copies ten 32-bit words that start right behind the GUID, without relying on their alignment.
LoggedFields FieldsOf(const VIDEOPARAMETERS& parameters) { return LoadUnaligned<LoggedFields>(&parameters.Guid + 1); }

void LogReply(VoxInstance& vox, uint32_t view, const VIDEOPARAMETERS& parameters, VideoParametersResult result) {
  // Twelve words in all: success as 1 or 0, the result code, then the ten fields as they stand
  // after serving.
  std::array<uint32_t, 2 + std::tuple_size_v<LoggedFields>> words = {result == kDone, static_cast<uint32_t>(result)};
  StoreUnaligned(&words[2], FieldsOf(parameters));
  VoxLogEvent(vox, view, VoxMessage::kLogVideoParametersReply, words);
}

void Describe(VIDEOPARAMETERS& parameters) {
  // The values are fixed, and fields not assigned here keep what the caller sent.
  parameters.dwFlags = VP_FLAGS_TV_MODE;
  parameters.dwMode = VP_MODE_WIN_GRAPHICS;
  parameters.dwAvailableModes = VP_MODE_WIN_GRAPHICS | VP_MODE_TV_PLAYBACK;
  parameters.dwTVStandard = VP_TV_STANDARD_NTSC_M;
  parameters.dwAvailableTVStandard = VP_TV_STANDARD_NTSC_M | VP_TV_STANDARD_WIN_VGA;
}

void SwitchTvMode(VoxInstance& vox, const VIDEOPARAMETERS& parameters) {
  if (!(parameters.dwFlags & VP_FLAGS_TV_MODE) || !(parameters.dwMode & (VP_MODE_WIN_GRAPHICS | VP_MODE_TV_PLAYBACK)))
    return;
  // If both mode bits are set, playback wins.
  const bool playback = parameters.dwMode & VP_MODE_TV_PLAYBACK;
  // Stored before the TV is looked up, so the choice is kept even when no TV is on a controller.
  vox.tvPlaybackMode = playback ? TvPlaybackMode::kPlayback : TvPlaybackMode::kGraphics;

  VoxDisplayRecord* tv = vox.Displays(VoxDisplaysOfTypes(vox, VOX_DISPLAY_TV)).First();
  if (!tv || tv->controller == kNoController || !tv->HasCap(VOX_ADJ_KIND_10000)) return;
  tv->object->DisplaySetKind10000(tv->data, playback);
  // Keeps the recorded adjustment equal to what the display was just told.
  tv->AdjustmentValues[AdjustmentPosition(VOX_ADJ_KIND_10000)] = playback;
}

VideoParametersResult Serve(VoxInstance& vox, VIDEOPARAMETERS& parameters) {
  if (parameters.Guid != GUID_VIDEOPARAMETERS) {
    parameters.dwFlags = 0;
    return kBadRecord;
  }
  if (!(vox.displayTypes & (VOX_DISPLAY_TV | VOX_DISPLAY_CV))) {
    if (!(parameters.dwCommand & VP_COMMAND_GET)) return kUnsupported;
    // Without a TV or component video type, a query still succeeds, and the zeroed flags show that
    // nothing is on offer.
    parameters.dwFlags = 0;
    return kDone;
  }
  switch (parameters.dwCommand) {
    case VP_COMMAND_GET: Describe(parameters); return kDone;
    case VP_COMMAND_SET: SwitchTvMode(vox, parameters); return kDone;
    default: return kUnsupported;
  }
}

}  // namespace

VideoParametersResult VoxHandleVideoParameters(VoxInstance& vox, uint32_t view, VIDEOPARAMETERS* parameters) {
  if (!parameters) return kBadRecord;
  // Logged before Serve, which may overwrite the record, and after the null check, because
  // FieldsOf reads through the pointer.
  VoxLogEvent(vox, view, VoxMessage::kLogVideoParametersRequest, FieldsOf(*parameters));
  const VideoParametersResult result = Serve(vox, *parameters);
  LogReply(vox, view, *parameters, result);
  return result;
}

}  // namespace zrv::mini
