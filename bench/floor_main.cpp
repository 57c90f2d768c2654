// quenmark-floor: the floor under the viewer's first frame, what it costs
// with nothing to read or compute.
//
//   quenmark-floor --prepare MODEL ARRAYS
//       loads MODEL and assembles its scene as the viewer does, and writes
//       the drawers' prepared arrays (the face vertices and indices, the
//       vertices of both edge layers) and the fitted view to ARRAYS;
//   quenmark-floor ARRAYS
//       maps ARRAYS into memory and opens the viewer's own window, which
//       draws them with the viewer's own calls.
//
// bench/first_frame_compare.sh times the second form against the viewer.
#include <GL/gl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "app/window.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "model/load.h"
#include "scene/scene.h"

namespace {

// Eight characters without a terminating zero, so sizeof gives exactly the bytes that are copied
// and compared.
constexpr char kMagic[8] = {'Q', 'M', 'F', 'L', 'O', 'O', 'R', '2'};
// A page is a multiple of the size of a double, and a mapping starts on a page, so arrays placed
// at multiples of kPage are aligned for direct use through a pointer.
constexpr std::size_t kPage = 4096;

// The head of an arrays file; every array starts on a page of its own.
struct Head {
    // Head is written and read back as raw bytes. Preparing and showing must therefore agree on
    // the order and types of these fields.
    char magic[8];
    // The center, origin, sizes, half height and radius are copies of the viewState fields that
    // Show puts back.
    double center[3];
    double origin[3];  // the point the arrays are measured from
    double size[3];
    double halfHeight;
    double radius;
    std::uint64_t faceDim, faceVertexCount, faceNum, nodesPerFace;
    std::uint64_t faceVertices, faceIndices;  // file offsets
    // Index 0 is the layer taken from drawerList[1], index 1 the one from drawerList[2].
    std::uint64_t edgeDim[2], edgeNum[2];
    std::uint64_t edgeVertices[2];
    // The end of the last array rounded up to a page; Show turns away a file shorter than this.
    std::uint64_t bytes;
};

// Rounds up to a multiple of kPage: 1 gives 4096, 4096 stays 4096 and 4097 gives 8192.
std::uint64_t PageUp(std::uint64_t n) { return (n + kPage - 1) / kPage * kPage; }

int Prepare(const char* modelPath, const char* arraysPath)
{
    std::unique_ptr<LoadedModel> model = LoadModel(modelPath);
    CViewState view;
    const Scene scene = AssembleScene(
        {model->nodes.get(), {model->elemAry}, model->view->posVarId, model->view->dispVarId},
        view);
    const ArrayLayers& layers = scene.arrays.front();
    const CDrawerFace* face = scene.surface.get();
    const CDrawerEdge* edge[2] = {layers.Displaced(EdgeMode::Mesh), layers.Rest(EdgeMode::Mesh)};

    Head head{};
    std::memcpy(head.magic, kMagic, sizeof(kMagic));
    head.center[0] = view.center.x;
    head.center[1] = view.center.y;
    head.center[2] = view.center.z;
    head.origin[0] = view.origin.x;
    head.origin[1] = view.origin.y;
    head.origin[2] = view.origin.z;
    head.size[0] = view.sizeX;
    head.size[1] = view.sizeY;
    head.size[2] = view.sizeZ;
    head.halfHeight = view.halfHeight;
    head.radius = view.radius;
    head.faceDim = static_cast<std::uint64_t>(face->Vertices().dim);
    head.faceVertexCount = face->Vertices().vertexCount;
    head.faceNum = face->FaceNum();
    head.nodesPerFace = face->NodesPerFace();
    std::uint64_t at = kPage;
    head.faceVertices = at;
    at = PageUp(at + face->Vertices().coords.size() * sizeof(double));
    head.faceIndices = at;
    at = PageUp(at + face->Indices().size() * sizeof(std::uint32_t));
    for (int k = 0; k < 2; ++k) {
        head.edgeDim[k] = static_cast<std::uint64_t>(edge[k]->Vertices().dim);
        head.edgeNum[k] = edge[k]->EdgeNum();
        head.edgeVertices[k] = at;
        at = PageUp(at + edge[k]->Vertices().coords.size() * sizeof(double));
    }
    head.bytes = at;

    std::FILE* out = std::fopen(arraysPath, "wb");
    if (out == nullptr) return 1;
    bool ok = true;
    auto put = [&](std::uint64_t offset, const void* data, std::size_t bytes) {
        ok = ok && std::fseek(out, static_cast<long>(offset), SEEK_SET) == 0 &&
             (bytes == 0 || std::fwrite(data, 1, bytes, out) == bytes);
    };
    put(0, &head, sizeof(head));
    put(head.faceVertices, face->Vertices().coords.data(),
        face->Vertices().coords.size() * sizeof(double));
    put(head.faceIndices, face->Indices().data(), face->Indices().size() * sizeof(std::uint32_t));
    for (int k = 0; k < 2; ++k) {
        put(head.edgeVertices[k], edge[k]->Vertices().coords.data(),
            edge[k]->Vertices().coords.size() * sizeof(double));
    }
    // the file's full length, so that every array lies inside it
    const char zero = 0;
    put(head.bytes - 1, &zero, 1);
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}

// The face layer over mapped arrays, with the face drawer's calls.
class CMappedFaces : public CDrawer {
public:
    CMappedFaces(const Head& head, const char* base)
        : dim(static_cast<GLint>(head.faceDim)),
          vertexCount(static_cast<std::uint32_t>(head.faceVertexCount)),
          count(static_cast<GLsizei>(head.faceNum * head.nodesPerFace)),
          nodesPerFace(head.nodesPerFace),
          coords(reinterpret_cast<const double*>(base + head.faceVertices)),
          indices(reinterpret_cast<const std::uint32_t*>(base + head.faceIndices))
    {
    }
    bool Draw() const override
    {
        glColor3d(0.8, 0.8, 0.8);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(dim, GL_DOUBLE, 0, coords);
        if (nodesPerFace == 3) {
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
        } else if (nodesPerFace == 4) {
            glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, indices);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        return true;
    }
    void GetExtents(const std::array<double, 9>&, double&, double&, double&, double&, double&,
                    double&) const override
    {
    }
    std::uint32_t GetVertexCount() const override { return vertexCount; }
    // the arrays were measured from the scene's origin before they were written
    void MoveOrigin(const std::array<double, 3>&) override {}
    void Scale(int) override {}

private:
    GLint dim;
    std::uint32_t vertexCount;
    GLsizei count;
    std::uint64_t nodesPerFace;
    // Both pointers are borrowed from the mapping and are not freed here.
    const double* coords;
    const std::uint32_t* indices;
};

// An edge layer over mapped arrays, with the edge drawer's calls.
class CMappedEdges : public CDrawer {
public:
    CMappedEdges(const Head& head, int k, const char* base)
        : dim(static_cast<GLint>(head.edgeDim[k])),
          edgeNum(static_cast<std::uint32_t>(head.edgeNum[k])),
          coords(reinterpret_cast<const double*>(base + head.edgeVertices[k]))
    {
    }
    bool Draw() const override
    {
        if (edgeNum == 0) return true;
        glColor3d(0, 0, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(dim, GL_DOUBLE, 0, coords);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * std::size_t{edgeNum}));
        glDisableClientState(GL_VERTEX_ARRAY);
        return true;
    }
    void GetExtents(const std::array<double, 9>&, double&, double&, double&, double&, double&,
                    double&) const override
    {
    }
    std::uint32_t GetVertexCount() const override { return 2 * edgeNum; }
    void MoveOrigin(const std::array<double, 3>&) override {}
    void Scale(int) override {}

private:
    GLint dim;
    std::uint32_t edgeNum;
    const double* coords;
};

// Stands in for loading and assembling: it fills viewState and drawerList from the file and then
// opens the same window as the viewer. Returns 1 when the file cannot be used, and 0 once the
// window has been closed.
int Show(int* argc, char** argv, const char* arraysPath)
{
    const int fd = open(arraysPath, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The order matters: fstat needs a valid descriptor, and the size it gives shows whether a
    // whole head can be copied from the mapping.
    if (fd < 0 || fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < sizeof(Head)) {
        std::fprintf(stderr, "quenmark-floor: cannot read %s\n", arraysPath);
        return 1;
    }
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED) return 1;
    const char* base = static_cast<const char*>(map);
    Head head{};
    std::memcpy(&head, base, sizeof(head));
    // The length test catches a file that was cut short. Touching mapped pages past the end of a
    // file would end the process with a bus error in the middle of drawing.
    if (std::memcmp(head.magic, kMagic, sizeof(kMagic)) != 0 ||
        head.bytes > static_cast<std::uint64_t>(st.st_size)) {
        std::fprintf(stderr, "quenmark-floor: %s holds no prepared arrays\n", arraysPath);
        return 1;
    }

    // The window opens square, 400 x 400, so the aspect starts at 1 and is not kept in the file.
    viewState.aspect = 1.0;
    viewState.center = CVector3D(head.center[0], head.center[1], head.center[2]);
    viewState.origin = CVector3D(head.origin[0], head.origin[1], head.origin[2]);
    viewState.sizeX = head.size[0];
    viewState.sizeY = head.size[1];
    viewState.sizeZ = head.size[2];
    viewState.halfHeight = head.halfHeight;
    viewState.radius = head.radius;
    // The layers go in as faces, edges 0, edges 1, the order in which Prepare took them from the
    // list.
    drawerList.clear();
    drawerList.push_back(std::make_unique<CMappedFaces>(head, base));
    drawerList.push_back(std::make_unique<CMappedEdges>(head, 0, base));
    drawerList.push_back(std::make_unique<CMappedEdges>(head, 1, base));
    // The view and the list have to be complete before this call, which runs the main loop until
    // the window is closed. The mapping is left in place afterwards, since the drawers in
    // drawerList still point into it.
    OpenWindow(argc, argv);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) return Prepare(argv[2], argv[3]);
    // A single argument that begins with a dash is not taken for a file name and leads to the
    // usage text. Wrong usage returns 2, which tells it apart from the 1 of a failed run.
    if (argc == 2 && argv[1][0] != '-') return Show(&argc, argv, argv[1]);
    std::fputs("usage: quenmark-floor --prepare MODEL ARRAYS | quenmark-floor ARRAYS\n", stderr);
    return 2;
}
