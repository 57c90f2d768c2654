// quenmark's own drawing state: the global drawer list and view state as its
// scene assembly leaves them for the window.
#include "app/viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "model_builders.h"

namespace {

// The unit QUAD displaced by (3, 0): three entries, the faces first, then
// the displaced and the rest-shape edges, and the fit over all three.
TEST(ViewerScene, ThreeEntriesInOrderAndTheFit)
{
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, {3, 0, 3, 0, 3, 0, 3, 0});
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    // a longer list is cut back to three
    for (int i = 0; i < 5; ++i) drawerList.push_back(nullptr);
    viewState.aspect = 2.5;
    AssembleScene(1, 2, *nodes, *quad);
    ASSERT_EQ(3u, drawerList.size());
    const auto* faces = dynamic_cast<const CDrawerFace*>(drawerList[0].get());
    const auto* displaced = dynamic_cast<const CDrawerEdge*>(drawerList[1].get());
    const auto* rest = dynamic_cast<const CDrawerEdge*>(drawerList[2].get());
    ASSERT_NE(nullptr, faces);
    ASSERT_NE(nullptr, displaced);
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(1u, faces->FaceNum());
    EXPECT_EQ(3.0, faces->Vertices().coords[0]);
    EXPECT_EQ(3.0, displaced->Vertices().coords[0]);
    EXPECT_EQ(0.0, rest->Vertices().coords[0]);
    // the box from x 0 to 4 (both shapes), y 0 to 1, flat; 0.75 times its width
    const CViewState& v = viewState;
    EXPECT_EQ((std::array<double, 8>{1, 2, 0.5, 0, 4, 1, 0, 3}),
              (std::array<double, 8>{v.aspect, v.center.x, v.center.y, v.center.z, v.sizeX, v.sizeY,
                                     v.sizeZ, v.halfHeight}));
    EXPECT_EQ(0.0, v.origin.x);
    drawerList.clear();
    viewState = CViewState();
}

}  // namespace
