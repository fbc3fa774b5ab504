/*
 * Turns a vertex and a fragment source into a linked program, stopping at the first stage that
 * fails with its log in the error text. Shader objects are released on the way, so the caller owns
 * just the returned program.
 */
#include "render/gl_util.h"

#include <vector>

namespace render {

namespace {
GLuint compile(GLenum kind, const char* source, bool desktopGL, std::string& error) {
  std::string src = source;
  const std::string es = "#version 300 es";
  // The version line must be the very first text of the source to be replaced; what follows it is
  // kept unchanged.
  if (desktopGL && src.compare(0, es.size(), es) == 0) src = "#version 330 core" + src.substr(es.size());
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GLuint buildProgram(const char* vs, const char* fs, bool desktopGL, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, desktopGL, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, desktopGL, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A deleted shader that is still attached lives until its program goes, so both can be released
  // before the link result is known.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace render
