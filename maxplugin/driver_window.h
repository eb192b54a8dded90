// The viewport window that the host draws through: one object per host viewport, with the host's operation table in
// slot order and the state that the operations share. Each group of operations lives in its own source beside this.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <maxsdk.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zrv::max {

// Render-flag bits of the host.
namespace render_flag {
inline constexpr DWORD kWireframe = 0x1;
inline constexpr DWORD kLit = 0x2;
inline constexpr DWORD kShadeLimited = 0x4;
inline constexpr DWORD kSpecular = 0x8;
inline constexpr DWORD kTextured = 0x10;
inline constexpr DWORD kZBuffer = 0x20;
inline constexpr DWORD kPerspectiveCorrect = 0x40;
inline constexpr DWORD kCullBack = 0x100;
inline constexpr DWORD kTwoSided = 0x200;
inline constexpr DWORD kVertexColors = 0x400;
inline constexpr DWORD kLitVertexColors = 0x800;
inline constexpr DWORD kHitTest = 0x1000;
inline constexpr DWORD kStippledEdges = 0x4000;
inline constexpr DWORD kAlphaTested = 0x20000;
inline constexpr DWORD kBlendedPass = 0x40000;
inline constexpr DWORD kColorEmission = 0x80000;
inline constexpr DWORD kNoScreenDoor = 0x100000;
}  // namespace render_flag

inline constexpr int kLightRecords = 8;
inline constexpr int kStageRecords = 6;

// A host light as the window keeps it, with the model transform in force when it was set.
struct LightRecord {
  int type = kOmniLight;
  BOOL enabled = FALSE;
  Matrix3 transform{};
  Point3 color{};  // Already scaled by the intensity.
  BOOL affectsDiffuse = FALSE;
  BOOL affectsSpecular = FALSE;
  int attenuation = 0;
  float attenuationStart = 0;
  float attenuationEnd = 0;
  float spotAngle = 0;
  float extra[4] = {};
  float colorScale[2] = {1, 1};
  float cone[2] = {0.866f, 0.819f};
  Tab<int> excluded;
};

struct StageRecord {
  GLuint texture = 0;
  int wrapU = 1, wrapV = 0, wrapW = 0;
  int colorOperation = 255, colorScale = 1;
  int alphaOperation = 255, alphaScale = 1;
};

// What the window last sent to GL, so that each enable is sent only when it changes.
struct GlStateCache {
  bool lit = false;
  bool textured = false;
  bool wire = false;
  bool blend = false;
  bool alphaTest = false;
  bool depthMask = true;
  bool lineSmooth = false;
  bool stipple = false;
  bool fog = false;
  bool normalize = false;
  bool frontFaceClockwise = false;
  bool localViewer = true;
  GLenum perspectiveHint = GL_FASTEST;
  std::array<bool, kLightRecords> lights{};
  float pointSize = 6;
  int markerBatch = 0;  // -1 markers outside a batch, 0 none, 1 a batch is open.
};

// Maps normalised device coordinates to window coordinates.
struct WindowMapping {
  float scaleX = 0, offsetX = 0;
  float scaleY = 0, offsetY = 0;
};

struct Viewport {
  int minX = 10, minY = 10, maxX = 10, maxY = 10;
  int cachedX = 0, cachedY = 0, cachedRight = 0, cachedBottom = 0;
  WindowMapping gl;    // y up
  WindowMapping host;  // y down
};

struct TransformState {
  Camera camera;
  Matrix3 model{};
  float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix3 view{};
  Matrix3 viewInverse{};
  BOOL perspective = FALSE;
  float nearRange = 1, farRange = 1000, inverseDepthRange = 1.0f / 999;
  float composite[16] = {};
  bool compositeDirty = true;
  BOOL mirrored = FALSE;  // The model transform's determinant is negative.
};

// A fence edge as the line A x + B y + C = 0.
struct FenceEdge {
  int64_t a = 0, b = 0, c = 0;
};

struct HitState {
  BOOL mode = FALSE;
  HitRegion region;
  int hit = 0;
  DWORD closest = 0xFFFFFFFF;
  float zoomFactor = 1, zoomX = 0, zoomY = 0;
  // The fence of the region, kept by the window: its points, its triangles and its edges.
  std::vector<POINT> fence;
  std::vector<std::array<int, 3>> fenceTriangles;
  std::vector<FenceEdge> fenceEdges;
};

struct ColorState {
  Point3 line{1, 1, 1};
  float lineAlpha = 1;
  Point3 fill{0, 0.9f, 0};
  Point3 text{1, 1, 0};
  Point3 background{0.5f, 0.5f, 0.5f};
  Point3 fog{};
  float fogMix = 0;
  bool fogBackground = false;
  float opacity = 1;
};

struct DamageState {
  int state = 0;  // 0 none, 1 the rectangle, -1 the whole window.
  RECT rect{};
};

struct BackgroundState {
  GLuint texture = 0;
  std::unique_ptr<BYTE[]> copy;
  size_t copyBytes = 0;
  int copyHeight = 0;
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;
};

struct TextResources {
  std::unique_ptr<BYTE[]> bits;   // The bitmap's own rows.
  std::unique_ptr<BYTE[]> glyph;  // What glBitmap draws.
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};

struct MeshBlock {
  int key = 0;
  int kept = 0;
  const float* vertices = nullptr;
  const float* normals = nullptr;
  const float* coordinates = nullptr;
  int materialCount = 0;
  const Material* materials = nullptr;
};

// Values that the host stores in the window and reads back; the window gives them no meaning.
struct HostValues {
  int state10 = -1;
  int state14 = 0;
  int state19 = 0;
  std::array<int, 2> stage = {1, 1};
  int state54 = 1;
  int lineMode = 0;
};

// A texture that CreateTexture made, as a texture unit holds it.
struct TextureRecord;

// The byte size of a bitmap's pixels, for a 32-bit bitmap of a sound size only.
std::optional<size_t> BitmapPixelBytes(const BITMAPINFO* bitmap);

// The five window-coordinate routines that the render flags choose.
enum class ClearRoutine { kResetHits, kColorAndDepth, kColor };
enum class TextRoutine { kNone, kDraw };
enum class PolylineRoutine { kHitTest, kCurrentOnly, kDraw, kDrawUnlessHidden };
enum class PolygonRoutine { kNone, kHitTest };
enum class FanRoutine { kNone, kSplitForHitTest };

struct RoutineTable {
  ClearRoutine clear = ClearRoutine::kColor;
  TextRoutine text = TextRoutine::kDraw;
  PolylineRoutine polyline = PolylineRoutine::kDraw;
  PolygonRoutine polygon = PolygonRoutine::kNone;
  FanRoutine fan = FanRoutine::kNone;
};

struct ThreadStart;

class DriverWindow final : public HostGraphicsWindow {
 public:
  // Creates the child window on a thread of its own and the GL context; GetGFXWindow checks Usable() after.
  DriverWindow(HWND parent, const HostWindowSetup& setup);
  DriverWindow(const DriverWindow&) = delete;
  DriverWindow& operator=(const DriverWindow&) = delete;

  // Whether construction gave the window a child window and a GL context.
  bool Usable() const { return child_ != nullptr && context_ != nullptr; }

  // The operation table, in slot order.
#if MAX_SDK_GENERATION >= 4
  int QueryReserved0(int, int) override { return 0; }
#endif
  ~DriverWindow() override;
  void StartRendering(int, int) override;
  BOOL CloseWindow() override;
  int GetInterfaceRevision() override { return 512; }
  const char* GetDriverString() override;
  void ShowConfigDialog(HWND parent) override;
  int QueryCapability(int index) override;
  HWND GetWindowHandle() override { return child_; }
  int MoveWindow(int x, int y, int width, int height) override;
  void SetState10(int value) override { host_.state10 = value; }
  int GetState11() override { return host_.state10; }
  int GetWidth() override { return width_; }
  int GetHeight() override { return height_; }
  int GetState14() override { return host_.state14; }
  int QueryReserved15() override { return 0; }
  int GetState16() override { return host_.state14; }
  void GetTextExtent(const char* text, SIZE* size) override;
  int GetMaxTextLength() override { return 100; }
  void SetState19(int value) override { host_.state19 = value; }
  int GetState20() override { return host_.state19; }
  void ClearDamage() override;
  void AddDamage(const RECT* rect) override;
  int GetDamage(RECT* rect) override;
  int SwapOrClear() override;
  int SetStageValue(int index, int value) override;
  int GetStageValue(int index) override;
  int QueryStageValueSize(int index, int* size) override;
  int SaveBufferRegion(int kind, int, int) override;
  int RestoreBufferRegion(int kind, int, int, const RECT* rect) override;
  int ReadFrame(BITMAPINFO* bitmap, int* size) override;
  int SetBackgroundImage(int width, int height, const BITMAPINFO* bitmap) override;
  POINT SetBackgroundOffset(int x, int y) override;
#if MAX_SDK_GENERATION >= 4
  int GetMatchSetting(int isBackground) override;
#endif
  int GetTextureSizeSetting(int isBackground) override;
  TextureHandle CreateTexture(const BITMAPINFO* bitmap) override;
  void DeleteTexture(TextureHandle texture) override;
  int LoadTextureStage(TextureHandle texture, int stage) override;
#if MAX_SDK_GENERATION >= 4
  void SetStageColorCombiner(int stage, int operation, int, int scale) override;
  void SetStageAlphaCombiner(int stage, int operation, int, int scale) override;
#endif
  int SetTextureParameters(int wrapU, int wrapV, int wrapW, int stage) override;
  int GetStageRecord(int index, int) override;
  void UpdateFog() override;
  void NoOp43() override {}
  void SetViewport(int x, int y, int width, int height) override;
  void SetState45(float factor, float xFraction, float yFraction) override;
  void SetHitMode(int on) override;
  void Forward47(const RECT* rect, int withBackground) override;
  void SetTransform(const Matrix3& transform) override;
  Matrix3* GetViewParams(Matrix3* transform) override;
  void SetDepthOffset(int mode, int on, int) override;
#if MAX_SDK_GENERATION >= 4
  void SetTransparency(DWORD flags) override;
#endif
  void SetTextureTransform(const Matrix3& transform, int stage) override;
  int GetState53() override { return transforms_.mirrored ? 1 : 0; }
  void SetState54(int value) override { host_.state54 = value; }
  int GetState55() override { return host_.state54; }
  void SetLineMode(int value) override;
  int GetState57() override { return host_.lineMode; }
  void SetRenderFlags(DWORD flags) override;
  DWORD GetRenderFlags() override { return hostFlags_; }
  DWORD GetState60() override { return effectiveFlags_; }
  int GetMaxLights() override { return lightCount_; }
  void SetLight(int index, const Light* light) override;
  void SetState63(DWORD mask) override { lightExclusion_ = mask; }
  void SetCamera(const Camera& camera) override;
  int SetProjection(const float projection[16], const Matrix3& view, int perspective, float nearRange,
                    float farRange) override;
  void GetCameraParams(float projection[16], Matrix3* view, int* perspective, float* nearRange,
                       float* farRange) override;
  void SetColor(int kind, float r, float g, float b) override;
  void SetMaterial(const Material& material, int) override;
  Material* GetMaterialRecord() override { return &material_; }
#if MAX_SDK_GENERATION >= 4
  int GetState70() override;
#endif
  DWORD TransformPoint(const Point3& point, IPoint3* out) override;
  DWORD TransformPointNoClip(const Point3& point, IPoint3* out) override;
  DWORD TransformVector(const Point3& point, Point3* out) override;
  void LightVertex(const Point3& position, const Point3& normal, Point3* color) override;
  void Forward75(const IPoint3* point, const char* text) override;
  void DrawWindowMarker(const IPoint3* point, int type) override;
  void Forward77(int count, const IPoint3* points, int hidden, int closed, const int* edges) override;
  void Forward78(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                 const Point3* normals) override;
  void Forward79(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                 const Point3* normals) override;
  void DrawAtWindowPoint80(const IPoint3* point, const char* text) override;
  void DrawAtWindowPoint81(const IPoint3* point, int type) override;
  void DrawPolylineWindowCoords(int count, const IPoint3* points, int hidden, int closed, const int* edges) override;
  void DrawPolylineWindowCoords2(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                                 const Point3* normals) override;
  void NoOp84(int, int, int, int, int) override {}
  void DrawText(const Point3& point, const char* text) override;
#if MAX_SDK_GENERATION >= 4
  void BeginMarkers() override;
#endif
  void DrawMarker(const Point3& point, int type) override;
#if MAX_SDK_GENERATION >= 4
  void EndMarkers() override;
#endif
  void DrawPolyline(int count, const Point3* points, const Point3*, int closed, const int* edges) override;
  void DrawPolylineShaded(int count, const Point3* points, const Point3* normals, int closed,
                          const int* edges) override;
  void BeginPolylines() override;
  void DrawSegment(const Point3* points, int visibility) override;
  void EndPrimitive() override;
  void DrawPolygonOverload(int count, const Point3* points, const Point3*, const StageCoordinates* coordinates,
                           int stages) override {
    DrawPolygon(count, points, nullptr, coordinates, stages);
  }
  void DrawPolygon(int count, const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                   int stages) override;
  void DrawTriangleStripOverload(int count, const Point3* points, const Point3*, const StageCoordinates* coordinates,
                                 int stages) override {
    DrawTriangleStrip(count, points, nullptr, coordinates, stages);
  }
  void DrawTriangleStrip(int count, const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                         int stages) override;
  void BeginTriangles() override;
  void DrawTriangleColored(const Point3* points, const Point3* colors) override;
  void DrawTriangle(const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                    int stages) override;
  void DrawTriangleVertexColors(const Point3* points, const Point3* normals, const Point3* colors) override;
  void DrawTriangleFull(const Point3* points, const Point3* normals, const Point3* colors,
                        const StageCoordinates* coordinates, int stages) override;
  void DrawWireTriangle(const Point3* points, const int* edges) override;
  void DrawWireTriangleNormals(const Point3* points, const Point3* normals, const int* edges) override;
  void EndPrimitive105() override { EndPrimitive(); }
  void SetParameterBlock(int key, int kept, const float* vertices, int, const float* normals, int, int,
                         const float* coordinates, int materialCount, const Material* materials) override;
  void DrawMesh(int key, int, const Tab<const MeshFaceGroup*>* groups, MeshCompletion completion) override;
#if MAX_SDK_GENERATION >= 4
  int DrawMeshEdges(int key, const float* vertices, int faceCount, const MeshFace* faces, DWORD flags,
                    const BitArray* selectedFaces, const BitArray* selectedEdges, int, int,
                    MeshCompletion completion) override;
#endif
  void SetHitRegion(const HitRegion& region) override;
  void ResetHitInfo() override;
  int GetHitCount() override { return hit_.hit; }
#if MAX_SDK_GENERATION >= 4
  void SetHitCount(int value) override { hit_.hit = value; }
#endif
  DWORD GetHitDistance() override { return hit_.closest; }
#if MAX_SDK_GENERATION >= 4
  void SetHitDistance(DWORD value) override { hit_.closest = value; }
#endif
  int IsPerspective() override { return transforms_.perspective ? 1 : 0; }
  float GetPointDepth(const Point3& p0, const Point3& p1, float t, Point3* out) override;
  void CallWithContext(ContextCall function, void* argument) override;

  // Shared by the operations.
  // Makes the window's context current on the calling thread unless it already is.
  void MakeCurrent();
  // The shading switch: lighting and smooth shading, and texturing on the units that have a texture.
  void SetShading(bool lit, bool textured);
  // The polygon-mode switch.
  void SetWire(bool wire);
  // Chooses the routines from the effective flags and sends what changed against the applied flags.
  void ApplyRenderFlags();
  // Depth of projected points: only with the z-buffer bit.
  bool DepthWanted() const { return (effectiveFlags_ & render_flag::kZBuffer) != 0; }
  void UpdateComposite();
  // Clip coordinates of a point under the composite matrix.
  std::array<float, 4> Project(const Point3& point);
  bool InHitMode() const { return hit_.mode != FALSE; }
  // Nothing is sent to GL while the window tests hits, by the host's mode or by the render flags.
  bool HitTesting() const { return InHitMode() || (effectiveFlags_ & render_flag::kHitTest) != 0; }

  // The window procedure's side.
  void OnSize(int width, int height);
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend DWORD WINAPI WindowThread(LPVOID start);
  void CreateTextBitmap();
  void InitialiseGl();
  void SetInitialGlState();
  void ReleaseResources();
  void ApplyTextureFilters();
  // 2D texturing and the coordinate array on the units that hold a texture, or off on all.
  void SendTexturing(bool textured);
  // The screen-door pattern for a material of that opacity.
  void LoadStipple(float opacity);
  void EnableStipple(bool on);
  void SendLight(int index, const LightRecord& record);
  void SetClearColor();
  void PushWindowProjection();
  void DrawBackgroundQuad();
  // The render flags that a material changes: no highlight without specular colour and strength, its shade limit and
  // its two sides.
  static DWORD WithMaterialFlags(DWORD flags, const Material& material);
  // The material's textures on the units; the flags lose kTextured when none is bound.
  void LoadMaterialTextures(const Material& material, DWORD& flags);
  void SendMaterialTerms(const Material& material, DWORD flags);

  // Lines, markers and text.
  void DrawModelPolyline(int count, const Point3* points, const Point3* normals, int closed, const int* edges);
  void OpenPointState();
  void DrawDot(const Point3& point, float size);
  void RestoreTransparency();
  IPoint3 FlippedY(const IPoint3& point) const;
  void RunPolylineRoutine(int count, const IPoint3* points, int hidden, int closed, const int* edges);
  void DrawWindowPolyline(int count, const IPoint3* points, int closed, const int* edges);
  void EnterWindowBox();
  void LeaveWindowBox();
  bool RenderText(const char* text, SIZE* size);
  template <typename Place>
  void DrawRenderedText(const char* text, Place&& placeRaster);
  void RunTextRoutine(const IPoint3& point, const char* text);

  // Polygons and triangles.
  bool MultitextureOn() const;
  void SendCoordinates(const Point3* coordinates, int stages, int stride, int i);
  void SendColor(const Point3& color);
  void SendTriangle(const Point3* points, const Point3* normals, const Point3* colors, bool colorsWithOpacity,
                    const StageCoordinates* coordinates, int stages);
  void SendWireTriangle(const Point3* points, const Point3* normals, const int* edges, bool shaded);

  // Textures.
  void SelectStage(int stage);
  void ForgetBinding(int unit);
  void ForgetTexture(const TextureRecord* record);

  // Clearing and presentation.
  void ClearViewport(const RECT* rect, bool withBackground, bool depth);
  void SetScissor(int x, int y, int width, int height);
  void DrawBackground();
  GLuint BufferRegion(int kind);

  // Hit testing.
  void HitTestModelPolyline(int count, const Point3* points, int closed, const int* edges);
  void HitTestModelPolygon(int count, const Point3* points);
  // A clip-space vertex in GL window coordinates, kept inside the viewport.
  IPoint3 ProjectClipped(const std::array<float, 4>& clip) const;
  void HitTestPolyline(int count, const IPoint3* points, int closed, const int* edges);
  void HitTestPolygon(int count, const IPoint3* points);
  std::optional<std::vector<IPoint3>> HostPointsNearRegion(int count, const IPoint3* points) const;
  void HitTestFence(const std::vector<IPoint3>& host, int segments);
  void HitTestSegmentNearPoint(const IPoint3& a, const IPoint3& b);
  bool SegmentMeetsRegion(const IPoint3& a, const IPoint3& b) const;
  static int FanTriangleHolding(const std::vector<IPoint3>& host, const IPoint3& q);
  void HitTestPolygonAtPoint(const std::vector<IPoint3>& host);
  bool PolygonCrossesRegion(const std::vector<IPoint3>& host);
  bool InFence(const IPoint3& point) const;
  bool SegmentCrossesFence(const IPoint3& a, const IPoint3& b) const;
  void Hit() { hit_.hit = 1; }

  // Host binding.
  HWND parent_ = nullptr;
  HWND child_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  int index_ = 0;
  HostCore* core_ = nullptr;
  bool constructed_ = false;
  int rendererClass_ = 0;

  // Geometry.
  int width_ = 0, height_ = 0;
  Viewport viewport_;
  static constexpr float kDepthScale = 32767.5f;

  GlStateCache cache_;

  DWORD hostFlags_ = 0;
  DWORD effectiveFlags_ = 0;
  DWORD appliedFlags_ = 0;
  bool clearPending_ = true;
  RoutineTable routines_;

  ColorState colors_;

  std::array<LightRecord, kLightRecords> lights_;
  int lightCount_ = kLightRecords;
  Point3 ambient_{0.3f, 0.3f, 0.3f};
  Material material_;
  DWORD lightExclusion_ = 0;

  TransformState transforms_;
  HitState hit_;
  DamageState damage_;

  // Textures.
  std::unique_ptr<TextureRecord*[]> unitTextures_;
  int unitSlots_ = 0;
  int activeUnit_ = 0;
  std::array<StageRecord, kStageRecords> stages_{};
  std::array<int, 3> lastWrap_{};
  Matrix3 textureTransform_{};

  BackgroundState background_;
  TextResources text_;
  MeshBlock mesh_;
  GLuint backRegion_ = 0;
  GLuint depthRegion_ = 0;
  HostValues host_;

  std::array<int, 4> scissor_ = {-1, -1, -1, -1};
  // Where a marker projects to in hit-test mode.
  IPoint3 markerPoint_{};
};

}  // namespace zrv::max
