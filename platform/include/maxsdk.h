// The modelling host's plug-in interface, as far as a viewport graphics driver uses it: its geometry types, the lights,
// materials and cameras it hands over, its hit regions, the core interface that reaches the scene, and the abstract
// graphics window that a driver implements. The host comes in three generations; a driver built for one defines
// MAX_SDK_GENERATION as 5, 4 or 3 before it includes this header (5 when it does not).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#ifndef MAX_SDK_GENERATION
#define MAX_SDK_GENERATION 5
#endif

struct Point3 {
  float x = 0, y = 0, z = 0;
};

// A point in window coordinates with its depth.
struct IPoint3 {
  int x = 0, y = 0, z = 0;
};

// Four rows (three axes, then the translation) of a transform that a point multiplies from the left.
struct Matrix3 {
  float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  DWORD flags = 0;
};

// The inverse of an affine transform; a singular one gives the identity.
Matrix3 Inverse(const Matrix3& matrix);

// A host list: a null list is empty.
template <typename T>
class Tab {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T& operator[](int index) { return items_[static_cast<size_t>(index)]; }
  const T& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  void Append(const T& item) { items_.push_back(item); }
  void SetCount(int count) { items_.resize(static_cast<size_t>(count)); }

 private:
  std::vector<T> items_;
};

// One bit per face or edge.
class BitArray {
 public:
  explicit BitArray(int size = 0) : bits_(static_cast<size_t>(size)) {}
  int Size() const { return static_cast<int>(bits_.size()); }
  bool operator[](int index) const { return index >= 0 && index < Size() && bits_[static_cast<size_t>(index)]; }
  void Set(int index, bool on = true) { bits_.at(static_cast<size_t>(index)) = on; }

 private:
  std::vector<bool> bits_;
};

struct InterfaceId {
  DWORD first, second;
  bool operator==(const InterfaceId&) const = default;
};
struct ClassId {
  DWORD first, second;
  bool operator==(const ClassId&) const = default;
};

using TimeValue = int;
// What CreateTexture answers; 0 is no texture.
using TextureHandle = UINT_PTR;

enum HostLightType : int { kOmniLight = 0, kSpotLight = 1, kDirectionalLight = 2 };

// Attenuation bits of a light.
inline constexpr int kAttenuateInverseSquare = 0x20;
inline constexpr int kAttenuateInverse = 0x10;
inline constexpr int kAttenuateLinearFalloff = 0x02;

struct Light {
  int type = kOmniLight;
  Point3 color{1, 1, 1};
  int attenuation = 0;
  float attenuationStart = 0;
  float attenuationEnd = 0;
  float intensity = 1;
  float spotAngle = 45;  // Degrees.
  float extra[4] = {};   // Host values that a driver keeps and does not interpret.
  BOOL affectsDiffuse = TRUE;
  BOOL affectsSpecular = TRUE;
  Tab<int> excluded;  // Nodes the light leaves out; a driver only carries the list.
};

// One texture of a material's list.
struct MaterialTexture {
  TextureHandle texture = 0;
  Matrix3 transform{};
  BYTE wrapU = 1, wrapV = 1, wrapW = 0;
  BYTE colorOperation = 0, colorArgument = 0, colorScale = 1;
  BYTE alphaOperation = 0, alphaArgument = 0, alphaScale = 1;
};

// What a material with its own emission answers for kEmissionInterface.
struct MaterialEmission {
  Point3 color;
  float amount = 1;
};
inline constexpr InterfaceId kEmissionInterface{0x4F803AA8, 0x71611798};

struct Material {
  Point3 ambient{0.2f, 0.2f, 0.2f};
  Point3 diffuse{0.8f, 0.8f, 0.8f};
  Point3 specular{};
  float shininess = 0;
  float shininessStrength = 0;
  float opacity = 1;
  float selfIllumination = 0;  // Below 0: the emission comes from GetInterface(kEmissionInterface).
  BOOL doubleSided = FALSE;
  int shadeLimit = 2;
  Tab<MaterialTexture> textures;
  const MaterialEmission* emission = nullptr;

  const void* GetInterface(InterfaceId id) const { return id == kEmissionInterface ? emission : nullptr; }
};

struct Camera {
  Tab<int> excluded;
  float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  BOOL orthographic = FALSE;
  float nearRange = 1;
  float farRange = 1000;
};

enum HitRegionType : int { kPointRegion = 1, kRectangleRegion = 2, kCircleRegion = 4, kFenceRegion = 8 };

struct HitRegion {
  int type = kPointRegion;
  int direction = 0;
  int crossing = 1;
  int distance = 0;  // Pick distance of a point; the number of points of a fence.
  union {
    struct {
      int x, y;
    } point;
    RECT rectangle;
    struct {
      int x, y, radius;
    } circle;
    const POINT* fence;  // Its last point equals its first.
  };
  HitRegion() : rectangle{} {}
};

// The host's geometry helpers for hit testing. Points are window points of the host, y downward.
// The crossing setting of the calling process's host and the direction it applies to.
int getAutoCross();
int getAutoCrossDir();
// The bounding rectangle of a region (a point region reaches as far as its pick distance).
RECT getRegionRect(const HitRegion& region);
// Whether the point lies in a point, rectangle or circle region; a fence is left to the driver.
bool pointInRegion(int x, int y, const HitRegion& region);
// The distance of (x, y) from the segment a-b, signed by the side of the line it lies on.
float distToLine(int x, int y, const IPoint3& a, const IPoint3& b);
// Whether the line through a and b meets the rectangle between a and b.
bool lineCrossesRect(const RECT& rect, const IPoint3& a, const IPoint3& b);
// Whether the segment a-b crosses an edge of the rectangle.
bool segCrossesRect(const RECT& rect, const IPoint3& a, const IPoint3& b);
bool segCrossesCircle(int centreX, int centreY, int radius, const IPoint3& a, const IPoint3& b);
// Whether q lies in the triangle, edges included, whatever the triangle's winding.
bool insideTriangle(const IPoint3& p0, const IPoint3& p1, const IPoint3& p2, const IPoint3& q);
// The depth of the triangle's plane at q's position.
int getZfromTriangle(const IPoint3& p0, const IPoint3& p1, const IPoint3& p2, const IPoint3& q);

// Scene objects, as a driver reaches them through the core interface.
inline constexpr int kCameraSuperClass = 32;
inline constexpr ClassId kStandardFogClass{0x10000001, 0};

class SceneObject {
 public:
  virtual int SuperClassId() const = 0;

 protected:
  ~SceneObject() = default;
};

enum CameraRange : int { kNearRange = 0, kFarRange = 1 };

// The object of a node whose super class is kCameraSuperClass.
class CameraObject : public SceneObject {
 public:
  int SuperClassId() const override { return kCameraSuperClass; }
  virtual float EnvironmentRange(TimeValue time, CameraRange which) const = 0;

 protected:
  ~CameraObject() = default;
};

class SceneNode {
 public:
  virtual const SceneObject* EvaluatedObject(TimeValue time) const = 0;

 protected:
  ~SceneNode() = default;
};

class HostViewport {
 public:
  // Null when the viewport looks through no camera.
  virtual const SceneNode* ViewCamera() const = 0;

 protected:
  ~HostViewport() = default;
};

class AtmosphericEffect {
 public:
  virtual ClassId Class() const = 0;
  virtual bool IsActive(TimeValue time) const = 0;
  // A host flag that takes the effect out of the viewports.
  virtual bool SecondFlag() const = 0;
  virtual Point3 Color(TimeValue time) const = 0;
  virtual float FarValue(TimeValue time) const = 0;
  virtual bool FogsBackground() const = 0;

 protected:
  ~AtmosphericEffect() = default;
};

// The host's core interface: what the scene holds and how the user selects.
class HostCore {
 public:
  virtual TimeValue CurrentTime() const = 0;
  virtual int AtmosphericCount() const = 0;
  virtual const AtmosphericEffect* Atmospheric(int index) const = 0;
  // The viewport whose window is `window`, or null; hand it back with ReleaseViewport.
  virtual HostViewport* FindViewport(HWND window) = 0;
  virtual void ReleaseViewport(HostViewport* viewport) = 0;
  virtual int AutoCrossing() const = 0;
  virtual int AutoCrossingDirection() const = 0;
  virtual COLORREF UIColor(int index) const = 0;

 protected:
  ~HostCore() = default;
};

// The calling process's core interface, null until its host has set one.
HostCore* GetCOREInterface();
void SetCOREInterface(HostCore* core);
// A colour of the host's user interface by number (0 and 1 are those of unselected and selected edges); black
// without a core interface.
COLORREF GetUIColor(int index);

// The host's window set-up record, which GetGFXWindow receives.
struct HostWindowSetup {
  char name[384] = {};
  DWORD style = 0;
  int x = 0, y = 0;
  int width = 0, height = 0;
  int childId = 0;
};

// A face of DrawMeshEdges: three vertex indices and the edge bits.
struct MeshFace {
  DWORD vertex[3];
  DWORD flags;
};

// A group of DrawMesh's faces sharing one material.
struct MeshFaceGroup {
  WORD material = 0;
  const Tab<DWORD>* vertices = nullptr;
  const Tab<DWORD>* normals = nullptr;
  const Tab<DWORD>* coordinates = nullptr;  // Null or empty when the group has no texture coordinates.
};

// Texture coordinates: each stage's block of entries after the one before.
using StageCoordinates = Point3;
using MeshCompletion = int (*)(int key);
using ContextCall = void (*)(void* argument);

#if MAX_SDK_GENERATION >= 5
#define MAX_SDK_NAMESPACE generation5
#elif MAX_SDK_GENERATION == 4
#define MAX_SDK_NAMESPACE generation4
#else
#define MAX_SDK_NAMESPACE generation3
#endif

#if MAX_SDK_GENERATION >= 4
#define MAX_SDK_SLOT(declaration) declaration;
#else
#define MAX_SDK_SLOT(declaration)
#endif

// What differs between the generations lies in a namespace of its generation, so that code built for two of them
// keeps their types apart.
inline namespace MAX_SDK_NAMESPACE {

// The abstract graphics window, one per viewport. The host calls it by slot position, so the order of these
// operations is the interface; the oldest generation lacks the slots marked MAX_SDK_SLOT.
class HostGraphicsWindow {
 public:
  MAX_SDK_SLOT(virtual int QueryReserved0(int, int) { return 0; })
  virtual ~HostGraphicsWindow() = default;
  virtual void StartRendering(int, int) = 0;
  virtual BOOL CloseWindow() = 0;
  virtual int GetInterfaceRevision() = 0;
  virtual const char* GetDriverString() = 0;
  virtual void ShowConfigDialog(HWND parent) = 0;
  virtual int QueryCapability(int index) = 0;
  virtual HWND GetWindowHandle() = 0;
  virtual int MoveWindow(int x, int y, int width, int height) = 0;
  virtual void SetState10(int value) = 0;
  virtual int GetState11() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetState14() = 0;
  virtual int QueryReserved15() = 0;
  virtual int GetState16() = 0;
  virtual void GetTextExtent(const char* text, SIZE* size) = 0;
  virtual int GetMaxTextLength() { return 100; }
  virtual void SetState19(int value) = 0;
  virtual int GetState20() = 0;
  virtual void ClearDamage() = 0;
  virtual void AddDamage(const RECT* rect) = 0;
  virtual int GetDamage(RECT* rect) = 0;
  virtual int SwapOrClear() = 0;
  virtual int SetStageValue(int index, int value) = 0;
  virtual int GetStageValue(int index) = 0;
  virtual int QueryStageValueSize(int index, int* size) = 0;
  virtual int SaveBufferRegion(int kind, int, int) = 0;
  virtual int RestoreBufferRegion(int kind, int, int, const RECT* rect) = 0;
  virtual int ReadFrame(BITMAPINFO* bitmap, int* size) = 0;
  virtual int SetBackgroundImage(int width, int height, const BITMAPINFO* bitmap) = 0;
  virtual POINT SetBackgroundOffset(int x, int y) = 0;
  MAX_SDK_SLOT(virtual int GetMatchSetting(int isBackground) = 0)
  virtual int GetTextureSizeSetting(int isBackground) = 0;
  virtual TextureHandle CreateTexture(const BITMAPINFO* bitmap) = 0;
  virtual void DeleteTexture(TextureHandle texture) = 0;
  virtual int LoadTextureStage(TextureHandle texture, int stage) = 0;
  MAX_SDK_SLOT(virtual void SetStageColorCombiner(int stage, int operation, int, int scale) = 0)
  MAX_SDK_SLOT(virtual void SetStageAlphaCombiner(int stage, int operation, int, int scale) = 0)
  virtual int SetTextureParameters(int wrapU, int wrapV, int wrapW, int stage) = 0;
  virtual int GetStageRecord(int index, int) = 0;
  virtual void UpdateFog() = 0;
  virtual void NoOp43() = 0;
  virtual void SetViewport(int x, int y, int width, int height) = 0;
  virtual void SetState45(float factor, float xFraction, float yFraction) = 0;
  virtual void SetHitMode(int on) = 0;
  virtual void Forward47(const RECT* rect, int withBackground) = 0;
  virtual void SetTransform(const Matrix3& transform) = 0;
  virtual Matrix3* GetViewParams(Matrix3* transform) = 0;
  virtual void SetDepthOffset(int mode, int on, int) = 0;
  MAX_SDK_SLOT(virtual void SetTransparency(DWORD flags) = 0)
  virtual void SetTextureTransform(const Matrix3& transform, int stage) = 0;
  virtual int GetState53() = 0;
  virtual void SetState54(int value) = 0;
  virtual int GetState55() = 0;
  virtual void SetLineMode(int value) = 0;
  virtual int GetState57() = 0;
  virtual void SetRenderFlags(DWORD flags) = 0;
  virtual DWORD GetRenderFlags() = 0;
  virtual DWORD GetState60() = 0;
  virtual int GetMaxLights() = 0;
  virtual void SetLight(int index, const Light* light) = 0;
  virtual void SetState63(DWORD mask) = 0;
  virtual void SetCamera(const Camera& camera) = 0;
  virtual int SetProjection(const float projection[16], const Matrix3& view, int perspective, float nearRange,
                            float farRange) = 0;
  virtual void GetCameraParams(float projection[16], Matrix3* view, int* perspective, float* nearRange,
                               float* farRange) = 0;
  virtual void SetColor(int kind, float r, float g, float b) = 0;
  virtual void SetMaterial(const Material& material, int) = 0;
  virtual Material* GetMaterialRecord() = 0;
  MAX_SDK_SLOT(virtual int GetState70() = 0)
  virtual DWORD TransformPoint(const Point3& point, IPoint3* out) = 0;
  virtual DWORD TransformPointNoClip(const Point3& point, IPoint3* out) = 0;
  virtual DWORD TransformVector(const Point3& point, Point3* out) = 0;
  virtual void LightVertex(const Point3& position, const Point3& normal, Point3* color) = 0;
  virtual void Forward75(const IPoint3* point, const char* text) = 0;
  virtual void DrawWindowMarker(const IPoint3* point, int type) = 0;
  virtual void Forward77(int count, const IPoint3* points, int hidden, int closed, const int* edges) = 0;
  virtual void Forward78(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                         const Point3* normals) = 0;
  virtual void Forward79(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                         const Point3* normals) = 0;
  virtual void DrawAtWindowPoint80(const IPoint3* point, const char* text) = 0;
  virtual void DrawAtWindowPoint81(const IPoint3* point, int type) = 0;
  virtual void DrawPolylineWindowCoords(int count, const IPoint3* points, int hidden, int closed, const int* edges) = 0;
  virtual void DrawPolylineWindowCoords2(int count, const IPoint3* points, const Point3* colors,
                                         const Point3* coordinates, const Point3* normals) = 0;
  virtual void NoOp84(int, int, int, int, int) = 0;
  virtual void DrawText(const Point3& point, const char* text) = 0;
  MAX_SDK_SLOT(virtual void BeginMarkers() = 0)
  virtual void DrawMarker(const Point3& point, int type) = 0;
  MAX_SDK_SLOT(virtual void EndMarkers() = 0)
  virtual void DrawPolyline(int count, const Point3* points, const Point3*, int closed, const int* edges) = 0;
  virtual void DrawPolylineShaded(int count, const Point3* points, const Point3* normals, int closed,
                                  const int* edges) = 0;
  virtual void BeginPolylines() = 0;
  virtual void DrawSegment(const Point3* points, int visibility) = 0;
  virtual void EndPrimitive() = 0;
  virtual void DrawPolygonOverload(int count, const Point3* points, const Point3*, const StageCoordinates* coordinates,
                                   int stages) = 0;
  virtual void DrawPolygon(int count, const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                           int stages) = 0;
  virtual void DrawTriangleStripOverload(int count, const Point3* points, const Point3*,
                                         const StageCoordinates* coordinates, int stages) = 0;
  virtual void DrawTriangleStrip(int count, const Point3* points, const Point3* normals,
                                 const StageCoordinates* coordinates, int stages) = 0;
  virtual void BeginTriangles() = 0;
  virtual void DrawTriangleColored(const Point3* points, const Point3* colors) = 0;
  virtual void DrawTriangle(const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                            int stages) = 0;
  virtual void DrawTriangleVertexColors(const Point3* points, const Point3* normals, const Point3* colors) = 0;
  virtual void DrawTriangleFull(const Point3* points, const Point3* normals, const Point3* colors,
                                const StageCoordinates* coordinates, int stages) = 0;
  virtual void DrawWireTriangle(const Point3* points, const int* edges) = 0;
  virtual void DrawWireTriangleNormals(const Point3* points, const Point3* normals, const int* edges) = 0;
  virtual void EndPrimitive105() = 0;
  virtual void SetParameterBlock(int key, int, const float* vertices, int, const float* normals, int, int,
                                 const float* coordinates, int materialCount, const Material* materials) = 0;
  virtual void DrawMesh(int key, int, const Tab<const MeshFaceGroup*>* groups, MeshCompletion completion) = 0;
  MAX_SDK_SLOT(virtual int DrawMeshEdges(int key, const float* vertices, int faceCount, const MeshFace* faces,
                                         DWORD flags, const BitArray* selectedFaces, const BitArray* selectedEdges, int,
                                         int, MeshCompletion completion) = 0)
  virtual void SetHitRegion(const HitRegion& region) = 0;
  virtual void ResetHitInfo() = 0;
  virtual int GetHitCount() = 0;
  MAX_SDK_SLOT(virtual void SetHitCount(int value) = 0)
  virtual DWORD GetHitDistance() = 0;
  MAX_SDK_SLOT(virtual void SetHitDistance(DWORD value) = 0)
  virtual int IsPerspective() = 0;
  virtual float GetPointDepth(const Point3& p0, const Point3& p1, float t, Point3* out) = 0;
  virtual void CallWithContext(ContextCall function, void* argument) = 0;
};

// The export of a graphics driver library.
using GetGFXWindowProc = HostGraphicsWindow* (*)(HWND parent, HostWindowSetup* setup);

}  // namespace MAX_SDK_NAMESPACE

#undef MAX_SDK_SLOT
#undef MAX_SDK_NAMESPACE
