// Every OpenGL call of the drawers: they hand their prepared arrays over as
// client-side vertex arrays and compute nothing here.
#include <GL/gl.h>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"

bool CDrawerFace::Draw() const
{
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
