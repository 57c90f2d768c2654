// Every OpenGL call of the drawers: they hand their prepared arrays over as
// client-side vertex arrays and compute nothing here.
#include <GL/gl.h>

#include "draw/colour_bar.h"
#include "draw/colour_map.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "draw/probe_mark.h"
#include "draw/step_label.h"

// The map is loaded into the default texture object whenever it is used:
// 768 bytes, and no texture name that could outlive its context.
void UseColourMapTexture(ColourMap map, bool modulate)
{
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, 0);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, kColourMapSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 ColourMapTexels(map).data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modulate ? GL_MODULATE : GL_REPLACE);
}

namespace {

GLenum PolygonMode(std::uint32_t nodesPerFace)
{
    return nodesPerFace == 3 ? GL_TRIANGLES : GL_QUADS;
}

// A light at the eye: along the view direction in eye coordinates (set
// under the identity, so that it turns with the camera), both sides of a
// face lit alike, the vertex colour taken for the material. A face facing
// the eye gets kLitAmbient + kLitDiffuse = 1 of its colour, one turned
// away from it less, down to kLitAmbient edge on.
void BeginHeadlight(const float* normals)
{
    constexpr GLfloat kEye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    constexpr GLfloat kNone[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    constexpr GLfloat kAmbient[4] = {kLitAmbient, kLitAmbient, kLitAmbient, 1.0f};
    constexpr GLfloat kDiffuse[4] = {kLitDiffuse, kLitDiffuse, kLitDiffuse, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, kEye);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kNone);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kNone);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
}

// Faces turned away from the eye (walked clockwise on the screen) left out,
// or drawn again.
void CullBackFaces(bool cull)
{
    if (cull) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void EndHeadlight()
{
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
}

}  // namespace

bool CDrawerFace::Draw() const
{
    if (IsLit()) BeginHeadlight(normals.data());
    if (flat) {
        DrawFlat();
    } else if (coloured) {
        DrawColoured();
    } else {
        glColor3d(0.8, 0.8, 0.8);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
        for (const FaceSet& set : sets) DrawGrey(set);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (IsLit()) EndHeadlight();
    return true;
}

void CDrawerFace::DrawGrey(const FaceSet& set) const
{
    if (set.nodesPerFace != 3 && set.nodesPerFace != 4) return;
    const auto count = static_cast<GLsizei>(std::size_t{set.faceNum} * set.nodesPerFace);
    if (set.cullBack) CullBackFaces(true);
    glDrawElements(PolygonMode(set.nodesPerFace), count, GL_UNSIGNED_INT, set.indices.data());
    if (set.cullBack) CullBackFaces(false);
}

void CDrawerFace::DrawFlat() const
{
    // the other sets grey, from the node vertices
    glColor3d(0.8, 0.8, 0.8);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        if (k != flatSet) DrawGrey(sets[k]);
    }
    if (flatSet < sets.size() &&
        (sets[flatSet].nodesPerFace == 3 || sets[flatSet].nodesPerFace == 4)) {
        const FaceSet& set = sets[flatSet];
        const GLenum mode = PolygonMode(set.nodesPerFace);
        const auto valued = static_cast<GLsizei>(std::size_t{flatValuedNum} * set.nodesPerFace);
        const auto all = static_cast<GLsizei>(std::size_t{set.faceNum} * set.nodesPerFace);
        glVertexPointer(flatVertices.dim, GL_DOUBLE, 0, flatVertices.coords.data());
        if (IsLit()) glNormalPointer(GL_FLOAT, 0, flatNormals.data());
        if (set.cullBack) CullBackFaces(true);
        if (valued > 0) {
            // lit: the map's colour times the light's shade of white
            if (IsLit()) glColor3d(1.0, 1.0, 1.0);
            UseColourMapTexture(colourMap, IsLit());
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(1, GL_FLOAT, 0, flatTexCoords.data());
            glDrawArrays(mode, 0, valued);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_1D);
        }
        if (all > valued) {
            const Rgb8 none = NoValueColour(colourMap);
            glColor3ub(none[0], none[1], none[2]);
            glDrawArrays(mode, valued, all - valued);
        }
        if (set.cullBack) CullBackFaces(false);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CDrawerFace::DrawColoured() const
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
    for (const FaceSet& set : sets) {
        if (set.nodesPerFace != 3 && set.nodesPerFace != 4) continue;
        const GLenum mode = PolygonMode(set.nodesPerFace);
        const std::vector<std::uint32_t>& faces = set.ColouredFaces();
        const std::size_t valued = std::size_t{set.valuedFaceNum} * set.nodesPerFace;
        const std::size_t rest = std::size_t{set.faceNum} * set.nodesPerFace - valued;
        if (set.cullBack) CullBackFaces(true);
        if (valued > 0) {
            // lit: the map's colour times the light's shade of white
            if (IsLit()) glColor3d(1.0, 1.0, 1.0);
            UseColourMapTexture(colourMap, IsLit());
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(1, GL_FLOAT, 0, texCoords.data());
            glDrawElements(mode, static_cast<GLsizei>(valued), GL_UNSIGNED_INT, faces.data());
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_1D);
        }
        if (rest > 0) {
            const Rgb8 none = NoValueColour(colourMap);
            glColor3ub(none[0], none[1], none[2]);
            glDrawElements(mode, static_cast<GLsizei>(rest), GL_UNSIGNED_INT,
                           faces.data() + valued);
        }
        if (set.cullBack) CullBackFaces(false);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

bool CDrawerEdge::Draw() const
{
    if (edgeNum == 0) return true;
    glColor3d(0, 0, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
    // No index array is used: each edge takes the next two vertices in coords, so both ends are
    // stored for every edge, even where edges meet.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * std::size_t{edgeNum}));
    glDisableClientState(GL_VERTEX_ARRAY);
    return true;
}

namespace {

// While it lives, drawing is in window pixels over the scene: the
// projection and modelview replaced, the depth test off; afterwards all
// as it was.
class CWindowPixels {
public:
    CWindowPixels(int width, int height) : depthTest(glIsEnabled(GL_DEPTH_TEST))
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    ~CWindowPixels()
    {
        glDisableClientState(GL_VERTEX_ARRAY);
        if (depthTest) glEnable(GL_DEPTH_TEST);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    CWindowPixels(const CWindowPixels&) = delete;
    CWindowPixels& operator=(const CWindowPixels&) = delete;

private:
    GLboolean depthTest;
};

void DrawInk(const std::vector<float>& ink)
{
    glColor3d(0, 0, 0);
    glVertexPointer(2, GL_FLOAT, 0, ink.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(ink.size() / 2));
}

}  // namespace

bool CColourBar::Draw() const
{
    if (!Shown()) return true;
    const CWindowPixels pixels(width, height);
    UseColourMapTexture(spec.map);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(1, GL_FLOAT, 0, barTexCoords.data());
    glVertexPointer(2, GL_FLOAT, 0, barCorners.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(barCorners.size() / 2));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_1D);

    if (!swatchCorners.empty()) {
        const Rgb8 none = NoValueColour(spec.map);
        glColor3ub(none[0], none[1], none[2]);
        glVertexPointer(2, GL_FLOAT, 0, swatchCorners.data());
        glDrawArrays(GL_QUADS, 0, 4);
    }
    DrawInk(ink);
    return true;
}

bool CStepLabel::Draw() const
{
    const CWindowPixels pixels(width, height);
    DrawInk(ink);
    return true;
}

bool CProbeMark::Draw() const
{
    const CWindowPixels pixels(width, height);
    glColor3d(1, 1, 1);
    glVertexPointer(2, GL_FLOAT, 0, white.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(white.size() / 2));
    DrawInk(black);
    return true;
}
