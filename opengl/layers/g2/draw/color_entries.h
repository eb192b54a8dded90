// The colour and secondary-colour commands of the second generation: the direct entry points of the hardware
// transform path, which write each colour into the packet stream for the vertices that follow, and the setters that
// only store the current value, which the layers that stage vertices share.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// The colour is read back from its packet when the current colour is needed (SyncCurrentAttributes).
void G2InstallDirectColorEntries(DispatchTable& table);
// The secondary colour is also stored at once.
void G2InstallDirectSecondaryColorEntries(DispatchTable& table);

// Store the current colour or the current secondary colour and write nothing. Only some forms differ from the core's;
// these install those forms and leave the others as they are.
void HwInstallCurrentColorSetters(DispatchTable& table);
void HwInstallCurrentSecondaryColorSetters(DispatchTable& table);

// What a direct entry point does once its packet is written: the stream keeps room behind its limit for the packet,
// so the room is tested afterwards.
void G2AfterDirectPacket(GlContext& ctx);

}  // namespace zrv::gl
