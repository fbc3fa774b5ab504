#pragma once
// GL helpers: the loader, shader programs from GLSL ES 3.00 sources.
#include <epoxy/gl.h>

#include <string>

namespace render {

// Compiles and links a program. On desktop GL the "#version 300 es" line becomes
// "#version 330 core". Returns 0 with `error` set on failure.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, bool desktopGL, std::string& error);

}  // namespace render
