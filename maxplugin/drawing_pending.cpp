// Drawing, textures, presentation and hit testing are not built yet: until they are, these operations leave GL and
// the window alone and answer that nothing was done.
#include "maxplugin/driver_window.h"

namespace zrv::max {

// The size is written even though no text is measured, so the caller reads zeros and not stale
// values. The pointer must not be null.
void DriverWindow::GetTextExtent(const char*, SIZE* size) { *size = {}; }
void DriverWindow::ClearDamage() {}
void DriverWindow::AddDamage(const RECT*) {}
// The rectangle is not written, so a caller has to look at the result before reading it.
int DriverWindow::GetDamage(RECT*) { return 0; }
int DriverWindow::SwapOrClear() { return 0; }
int DriverWindow::SaveBufferRegion(int, int, int) { return 0; }
int DriverWindow::RestoreBufferRegion(int, int, int, const RECT*) { return 0; }
// Here the size pointer may be null; when given, it is set to 0 to agree with the returned value.
int DriverWindow::ReadFrame(BITMAPINFO*, int* size) {
  if (size != nullptr) *size = 0;
  return 0;
}
int DriverWindow::SetBackgroundImage(int, int, const BITMAPINFO*) { return 0; }
// Hands the requested offset straight back, so (3, 4) yields {3, 4}, and leaves background_ as it
// was.
POINT DriverWindow::SetBackgroundOffset(int x, int y) { return {x, y}; }
TextureHandle DriverWindow::CreateTexture(const BITMAPINFO*) { return 0; }
void DriverWindow::DeleteTexture(TextureHandle) {}
// Answers 1 for every handle, including the 0 that CreateTexture returns, and leaves the stage
// records alone.
int DriverWindow::LoadTextureStage(TextureHandle, int) { return 1; }
#if MAX_SDK_GENERATION >= 4
void DriverWindow::SetStageColorCombiner(int, int, int, int) {}
void DriverWindow::SetStageAlphaCombiner(int, int, int, int) {}
#endif
// lastWrap_, which GetStageRecord reads, is not written here.
int DriverWindow::SetTextureParameters(int, int, int, int) { return 1; }
void DriverWindow::Forward47(const RECT*, int) {}
void DriverWindow::SetTextureTransform(const Matrix3&, int) {}
void DriverWindow::Forward75(const IPoint3*, const char*) {}
void DriverWindow::DrawWindowMarker(const IPoint3*, int) {}
void DriverWindow::Forward77(int, const IPoint3*, int, int, const int*) {}
// HitTestModelPolygon ends in this call with its clipped points and passes null for colors,
// coordinates and normals, so those three must stay optional.
void DriverWindow::Forward78(int, const IPoint3*, const Point3*, const Point3*, const Point3*) {}
void DriverWindow::Forward79(int, const IPoint3*, const Point3*, const Point3*, const Point3*) {}
void DriverWindow::DrawAtWindowPoint80(const IPoint3*, const char*) {}
void DriverWindow::DrawAtWindowPoint81(const IPoint3*, int) {}
void DriverWindow::DrawPolylineWindowCoords(int, const IPoint3*, int, int, const int*) {}
void DriverWindow::DrawPolylineWindowCoords2(int, const IPoint3*, const Point3*, const Point3*, const Point3*) {}
void DriverWindow::DrawText(const Point3&, const char*) {}
#if MAX_SDK_GENERATION >= 4
void DriverWindow::BeginMarkers() {}
void DriverWindow::EndMarkers() {}
#endif
void DriverWindow::DrawMarker(const Point3&, int) {}
void DriverWindow::DrawPolyline(int, const Point3*, const Point3*, int, const int*) {}
void DriverWindow::DrawPolylineShaded(int, const Point3*, const Point3*, int, const int*) {}
void DriverWindow::BeginPolylines() {}
void DriverWindow::DrawSegment(const Point3*, int) {}
void DriverWindow::EndPrimitive() {}
void DriverWindow::DrawPolygon(int, const Point3*, const Point3*, const StageCoordinates*, int) {}
void DriverWindow::DrawTriangleStrip(int, const Point3*, const Point3*, const StageCoordinates*, int) {}
void DriverWindow::BeginTriangles() {}
void DriverWindow::DrawTriangleColored(const Point3*, const Point3*) {}
void DriverWindow::DrawTriangle(const Point3*, const Point3*, const StageCoordinates*, int) {}
void DriverWindow::DrawTriangleVertexColors(const Point3*, const Point3*, const Point3*) {}
void DriverWindow::DrawTriangleFull(const Point3*, const Point3*, const Point3*, const StageCoordinates*, int) {}
void DriverWindow::DrawWireTriangle(const Point3*, const int*) {}
void DriverWindow::DrawWireTriangleNormals(const Point3*, const Point3*, const int*) {}
// The arrays are kept by pointer, not copied, so the host's memory must stay valid for as long as
// mesh_ is read. Each call replaces the whole block.
void DriverWindow::SetParameterBlock(int key, int kept, const float* vertices, int, const float* normals, int, int,
                                     const float* coordinates, int materialCount, const Material* materials) {
  // The values follow the field order of MeshBlock. Only the low 16 bits of the material count are
  // kept: 0x20003 is stored as 3.
  mesh_ = {key, kept, vertices, normals, coordinates, materialCount & 0xFFFF, materials};
}
void DriverWindow::DrawMesh(int, int, const Tab<const MeshFaceGroup*>*, MeshCompletion) {}
#if MAX_SDK_GENERATION >= 4
int DriverWindow::DrawMeshEdges(int, const float*, int, const MeshFace*, DWORD, const BitArray*, const BitArray*, int,
                                int, MeshCompletion) {
  return 0;
}
#endif
// The count and distance of an earlier test stay until ResetHitInfo clears them.
void DriverWindow::SetHitRegion(const HitRegion& region) { hit_.region = region; }
// Hit() only ever sets the flag to 1, so it has to be cleared here before a new test can report a
// miss.
void DriverWindow::ResetHitInfo() {
  hit_.hit = 0;
  // The largest DWORD, so that any smaller distance counts as closer.
  hit_.closest = 0xFFFFFFFF;
}

#if MAX_SDK_GENERATION < 4
// The older host's material record and its own rules come with the older build's variant.
void DriverWindow::SetMaterial(const Material& material, int) { material_ = material; }
#endif

}  // namespace zrv::max
