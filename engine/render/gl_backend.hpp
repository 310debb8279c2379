#pragma once
// The OpenGL 3.3 core backend. Its shaders keep to what OpenGL ES 3.0 offers, so a port changes only their
// version line. Make it with a context current on this thread; it uses that context until it is destroyed.
#include <memory>

#include "engine/render/backend.hpp"

namespace zen {

std::unique_ptr<RenderBackend> makeGlBackend();

}  // namespace zen
