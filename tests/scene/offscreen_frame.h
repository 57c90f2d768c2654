// One frame of a scene drawn offscreen as a window gets it, for the
// rendering tests: the reshape, the redraw, the pixels read back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "offscreen/offscreen_context.h"
#include "picture.h"
#include "scene/render.h"

namespace testsupport {

// Reshapes frame to the context's width x height, draws scene and reads
// the picture back, saved under name for a person to look at; no GL error
// on the way.
inline Picture DrawnFrame(const Scene& scene, Frame& frame, const COffscreenContext& context,
                          int width, int height, const std::string& name)
{
    Reshape(scene, frame, width, height);
    DrawScene(scene, frame);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    Picture shot{width, height, context.ReadRgb()};
    shot.Save(name);
    return shot;
}

}  // namespace testsupport
