// The fourth generation's attribute entries: they convert and store the current values that the next vertex, or an
// array draw's current-value streams, take with them. Nothing reaches the card here.
#pragma once

namespace zrv::gl {

struct DispatchTable;

// The 32 colour entries; a colour that GL_COLOR_MATERIAL follows also becomes the material.
void G4InstallColorEntries(DispatchTable& table);
// The 16 secondary-colour entries.
void G4InstallSecondaryColorEntries(DispatchTable& table);
// The 32 glMultiTexCoord entries; the shader form takes the hardware lock while the context shares its objects.
void G4InstallMultiTexCoordEntries(DispatchTable& table);
void G4InstallShaderMultiTexCoordEntries(DispatchTable& table);
// The glWeight entries.
void G4InstallWeightEntries(DispatchTable& table);
// The glNormal entries.
void G4InstallNormalEntries(DispatchTable& table);
// The 24 glVertexStreamZRV and 10 glNormalStreamZRV entries: stream 0 is the plain command, stream 1 is dropped.
void G4InstallVertexStreamEntries(DispatchTable& table);

}  // namespace zrv::gl
