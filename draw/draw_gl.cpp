// Every OpenGL call of the drawers: they hand their prepared arrays over as
// client-side vertex arrays and compute nothing here.
#include <GL/gl.h>

#include "draw/colour_bar.h"
#include "draw/step_label.h"
#include "draw/colour_map.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"

// The map is loaded into the default texture object whenever it is used:
// 768 bytes, and no texture name that could outlive its context.
void UseColourMapTexture(ColourMap map)
{
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, 0);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, kColourMapSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 ColourMapTexels(map).data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

bool CDrawerFace::Draw() const
{
    if (coloured) {
        DrawColoured();
        return true;
    }
    glColor3d(0.8, 0.8, 0.8);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
    const auto count = static_cast<GLsizei>(std::size_t{faceNum} * nodesPerFace);
    if (nodesPerFace == 3) {
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices.data());
    } else if (nodesPerFace == 4) {
        glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, indices.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    return true;
}

void CDrawerFace::DrawFlat() const
{
    if (nodesPerFace != 3 && nodesPerFace != 4) return;
    const GLenum mode = nodesPerFace == 3 ? GL_TRIANGLES : GL_QUADS;
    const auto valued = static_cast<GLsizei>(std::size_t{valuedFaceNum} * nodesPerFace);
    const auto all = static_cast<GLsizei>(std::size_t{faceNum} * nodesPerFace);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(flatVertices.dim, GL_DOUBLE, 0, flatVertices.coords.data());
    if (valued > 0) {
        UseColourMapTexture(colourMap);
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
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CDrawerFace::DrawColoured() const
{
    if (flat) {
        DrawFlat();
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertices.dim, GL_DOUBLE, 0, vertices.coords.data());
    if (nodesPerFace == 3 || nodesPerFace == 4) {
        const GLenum mode = nodesPerFace == 3 ? GL_TRIANGLES : GL_QUADS;
        const std::vector<std::uint32_t>& faces = ColouredFaces();
        const std::size_t valued = std::size_t{valuedFaceNum} * nodesPerFace;
        const std::size_t rest = std::size_t{faceNum} * nodesPerFace - valued;
        if (valued > 0) {
            UseColourMapTexture(colourMap);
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
