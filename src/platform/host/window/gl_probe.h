#pragma once
#include <string>

namespace amber::host {

// The name of the OpenGL implementation SDL's renderer would draw with
// (GL_RENDERER), or "" when there is none. Asked of a hidden window of its own.
std::string OpenGlRendererName();

// Whether that implementation draws with the processor (llvmpipe, softpipe,
// swrast and the like), where a renderer only adds work.
bool IsSoftwareOpenGl(const std::string& rendererName);

}  // namespace amber::host
