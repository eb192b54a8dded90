// Whole meshes through the driver's own entry points, which take one index list per attribute so that the host's
// arrays go to GL as they are; and the mesh's edges, with the selection shown over them.
#include <GL/gl.h>
#include <wingdi_paint.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

using namespace render_flag;

// A null list counts as empty, so DrawMesh can measure an optional attribute without a check of
// its own.
int Length(const Tab<DWORD>* list) { return list != nullptr ? list->Count() : 0; }
const GLuint* Elements(const Tab<DWORD>* list) {
  // The first entry's address is taken only when there is one. An absent or empty list gives null,
  // which is how the driver's draw call is told that an attribute is missing.
  return Length(list) > 0 ? reinterpret_cast<const GLuint*>(&(*list)[0]) : nullptr;
}

void SelectClientUnit0() {
#if MAX_SDK_GENERATION >= 4
  // Coordinate array calls act on the active client unit, so unit 0 is chosen before them. With
  // the setting off or the entry point missing, nothing is switched.
  const PluginProcess& plugin = Plugin();
  if (plugin.settings.multiTexture != 0 && plugin.entries.clientActiveTexture != nullptr) {
    plugin.entries.clientActiveTexture(GL_TEXTURE0_ARB);
  }
#endif
}

void SetCoordinateArray(bool on) {
  on ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

void DriverWindow::SetParameterBlock(int key, int kept, const float* vertices, int, const float* normals, int, int,
                                     const float* coordinates, int materialCount, const Material* materials) {
  // The arrays are only remembered here, by address, so they must stay alive until DrawMesh has
  // used them. The material count is the low 16 bits of the argument: 0x10003 counts as 3.
  mesh_ = {key, kept, vertices, normals, coordinates, materialCount & 0xFFFF, materials};
}

void DriverWindow::DrawMesh(int key, int, const Tab<const MeshFaceGroup*>* groups, MeshCompletion completion) {
  // The key must be that of the last parameter block. For any other key nothing is drawn and the
  // completion is not called.
  if (key != mesh_.key) return;
  MakeCurrent();
  glVertexPointer(3, GL_FLOAT, 0, mesh_.vertices);
  glNormalPointer(GL_FLOAT, 0, mesh_.normals);
  glEnableClientState(GL_NORMAL_ARRAY);
  const bool texturing = (appliedFlags_ & kTextured) != 0;
  // Follows what SetShading was last told, so that the loop switches only where a group differs
  // from the one before.
  bool textured = texturing;
  SetShading(true, textured);
  if (texturing) {
    SelectClientUnit0();
    glTexCoordPointer(2, GL_FLOAT, 0, mesh_.coordinates);
    SetCoordinateArray(true);
  }
  const auto draw = Plugin().entries.drawElements;
  // No index into the materials yet, so the first group sends its material whichever it is.
  int previous = -1;
  const int groupCount = groups != nullptr ? groups->Count() : 0;
  // Without the driver's entry point no group is drawn, but the arrays are still switched off and
  // the completion still runs.
  for (int g = 0; g < groupCount && draw != nullptr; ++g) {
    const MeshFaceGroup* group = (*groups)[g];
    if (group == nullptr) continue;
    const int count = Length(group->vertices);
    // No coordinates at all is allowed and draws the group untextured. A list that is too short,
    // such as 4 coordinates for 6 vertices, drops the whole group.
    const int coordinates = Length(group->coordinates);
    // A group whose lists do not cover its vertices has nothing sound to draw.
    if (count == 0 || Length(group->normals) < count || (coordinates != 0 && coordinates < count)) continue;
    if (mesh_.materialCount > 0 && mesh_.materials != nullptr) {
      // The index wraps round the list: with 3 materials, number 7 uses material 1. Neighbouring
      // groups with the same result send it once.
      const int m = group->material % mesh_.materialCount;
      if (m != previous) SetMaterial(mesh_.materials[m], 0);
      previous = m;
    }
    const bool groupTextured = texturing && coordinates > 0;
    // The coordinate pointer set before the loop stays valid; only shading and the array's switch
    // change between textured and plain groups.
    if (texturing && groupTextured != textured) {
      textured = groupTextured;
      SetShading(true, textured);
      SelectClientUnit0();
      SetCoordinateArray(textured);
    }
    // Three indices are one triangle and any other count is a strip, so 4 indices give two
    // triangles. Every list given must hold at least `count` entries, as checked above.
    draw(count == 3 ? GL_TRIANGLES : GL_TRIANGLE_STRIP, count, Elements(group->vertices), Elements(group->normals),
         groupTextured ? Elements(group->coordinates) : nullptr);
  }
  SetCoordinateArray(false);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (completion != nullptr) completion(key);
}

#if MAX_SDK_GENERATION >= 4
namespace {

// The first three are tested against the flags of DrawMeshEdges, kHiddenFace against those of a
// face. Selection shows only when kShowSelection comes with a bit of kAnySelection; 0x1000 alone
// then leads to the edge path, and either bit of kFaceSelection to the face path.
constexpr DWORD kShowSelection = 0x100;
constexpr DWORD kFaceSelection = 0x800 | 0x2000;
constexpr DWORD kAnySelection = 0x800 | 0x1000 | 0x2000;
constexpr DWORD kHiddenFace = 0x8;

Point3 ColorOf(COLORREF color) {
  return {GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f};
}

// Bits 0 to 2 belong to edges 0 to 2, so flags ending in binary 101 show the first and third edge.
bool EdgeVisible(const MeshFace& face, int edge) { return (face.flags & (1u << edge)) != 0; }

void SendColor(const Point3& c) { glColor3f(c.x, c.y, c.z); }

// The face's three corners, each edge flagged as `edges` says.
void SendFace(const float* vertices, const MeshFace& face, const std::array<bool, 3>& edges) {
  for (int j = 0; j < 3; ++j) {
    // GL ties an edge flag to the vertex that follows and to the edge starting there, so the flag
    // must go first. Edge j runs from corner j to the next.
    glEdgeFlag(edges[static_cast<size_t>(j)] ? GL_TRUE : GL_FALSE);
    const float* p = vertices + 3 * static_cast<size_t>(face.vertex[j]);
    glVertex3f(p[0], p[1], p[2]);
  }
}

std::array<bool, 3> VisibleEdges(const MeshFace& face) {
  return {EdgeVisible(face, 0), EdgeVisible(face, 1), EdgeVisible(face, 2)};
}

// Selected faces in the second colour, pulled towards the viewer.
void DrawFaceSelection(const float* vertices, std::span<const MeshFace> faces, const BitArray* selectedFaces,
                       const Point3& colorA, const Point3& colorB) {
  bool selectedRun = false;
  glDisable(GL_POLYGON_OFFSET_LINE);
  SendColor(colorA);
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < faces.size(); ++i) {
    if ((faces[i].flags & kHiddenFace) != 0) continue;
    // The bit's index is the face's place in the whole array, hidden faces included. Without a
    // selection array every face counts as unselected.
    const bool selected = selectedFaces != nullptr && (*selectedFaces)[static_cast<int>(i)];
    if (selected != selectedRun) {
      // The offset cannot be switched inside a batch, so each change of selection closes it and
      // opens another. Faces of one kind in a row share a batch.
      glEnd();
      selected ? glEnable(GL_POLYGON_OFFSET_LINE) : glDisable(GL_POLYGON_OFFSET_LINE);
      SendColor(selected ? colorB : colorA);
      glBegin(GL_TRIANGLES);
      selectedRun = selected;
    }
    SendFace(vertices, faces[i], VisibleEdges(faces[i]));
  }
  glEnd();
}

// Each face is sent once for each kind of edge it has, with only that kind's edges flagged.
void DrawEdgeSelection(const float* vertices, std::span<const MeshFace> faces, const BitArray* selectedEdges,
                       const Point3& colorA, const Point3& colorB) {
  struct Pass {
    bool visible, selected, stippled;
    const Point3* color;
  };
  // Visible edges are solid, in the first colour or, if selected, the second; selected invisible
  // edges are stippled. An invisible, unselected edge matches no pass and stays undrawn.
  const Pass passes[3] = {{true, false, false, &colorA}, {true, true, false, &colorB}, {false, true, true, &colorB}};
  bool stippled = false;
  const Point3* current = nullptr;
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < faces.size(); ++i) {
    const MeshFace& face = faces[i];
    if ((face.flags & kHiddenFace) != 0) continue;
    for (const Pass& pass : passes) {
      std::array<bool, 3> marked{};
      for (int j = 0; j < 3; ++j) {
        // Three bits a face: edge 1 of face 2 is bit 7.
        const bool selected = selectedEdges != nullptr && (*selectedEdges)[static_cast<int>(3 * i) + j];
        marked[static_cast<size_t>(j)] = EdgeVisible(face, j) == pass.visible && selected == pass.selected;
      }
      if (std::ranges::none_of(marked, [](bool each) { return each; })) continue;
      // Only a change of stipple has to break the batch; a colour may change between the vertices
      // of an open one.
      if (pass.stippled != stippled) {
        glEnd();
        pass.stippled ? glEnable(GL_LINE_STIPPLE) : glDisable(GL_LINE_STIPPLE);
        stippled = pass.stippled;
        glBegin(GL_TRIANGLES);
      }
      if (current != pass.color) {
        SendColor(*pass.color);
        current = pass.color;
      }
      SendFace(vertices, face, marked);
    }
  }
  glEnd();
  if (stippled) glDisable(GL_LINE_STIPPLE);
}

void DrawVisibleEdges(const float* vertices, std::span<const MeshFace> faces) {
  glBegin(GL_TRIANGLES);
  for (const MeshFace& face : faces) {
    // The colour is whatever is current, since none is sent here.
    if ((face.flags & kHiddenFace) == 0) SendFace(vertices, face, VisibleEdges(face));
  }
  glEnd();
}

}  // namespace

int DriverWindow::DrawMeshEdges(int key, const float* vertices, int faceCount, const MeshFace* faces, DWORD flags,
                                const BitArray* selectedFaces, const BitArray* selectedEdges, int, int,
                                MeshCompletion completion) {
  MakeCurrent();
  SetShading(false, false);
  // The cache keeps its value while the test is off, so that it is true again once the test is
  // restored below.
  const bool alphaTested = cache_.alphaTest;
  if (alphaTested) glDisable(GL_ALPHA_TEST);
  // A missing array counts as no faces, which keeps the span and the draw calls off a null
  // pointer.
  const int count = faces != nullptr && vertices != nullptr ? faceCount : 0;
  const std::span<const MeshFace> shown(faces, static_cast<size_t>(count));

  if ((flags & kShowSelection) != 0 && (flags & kAnySelection) != 0) {
    const Point3 colorA = ColorOf(GetUIColor(0));
    const Point3 colorB = ColorOf(GetUIColor(1));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Negative values pull lines towards the viewer, but only while the line offset is enabled, as
    // it is for selected faces.
    glPolygonOffset(-2, -1);
    if ((flags & kFaceSelection) != 0) {
      DrawFaceSelection(vertices, shown, selectedFaces, colorA, colorB);
    } else {
      DrawEdgeSelection(vertices, shown, selectedEdges, colorA, colorB);
    }
    // GL keeps the last edge flag sent. Left false, it would hide edges of later polygons drawn as
    // lines.
    glEdgeFlag(GL_TRUE);
    glPolygonOffset(1, 1);
    glDisable(GL_POLYGON_OFFSET_LINE);
  } else if (Plugin().entries.drawWireTriangles != nullptr) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Plugin().entries.drawWireTriangles(count, faces, reinterpret_cast<const void*>(static_cast<intptr_t>(key)),
                                       vertices);
  } else {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawVisibleEdges(vertices, shown);
    glEdgeFlag(GL_TRUE);
  }
  if (alphaTested) glEnable(GL_ALPHA_TEST);
  // The polygon mode was changed above without the cache, so it is set again from the applied
  // flags and the cache brought into line.
  const bool wire = (appliedFlags_ & kWireframe) != 0;
  glPolygonMode(GL_FRONT_AND_BACK, wire ? GL_LINE : GL_FILL);
  cache_.wire = wire;
  // The completion gets 0 here, not the key, and its answer becomes the result.
  return completion != nullptr ? completion(0) : 0;
}
#endif

}  // namespace zrv::max
