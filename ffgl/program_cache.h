// Compiled programs shared between instances that compile identical texts in
// the same GL context: reference-counted, under a process-wide mutex, so a
// host with many layers of one effect compiles each text once. Compile and
// link errors go to the host log with the stage's prefix.
#pragma once
#include <string>

#include "gl/gl.h"
#include "gl/parallel_link.h"

namespace ffglqs {

class SharedProgram {
 public:
  SharedProgram() = default;
  ~SharedProgram() { Reset(); }
  SharedProgram(const SharedProgram&) = delete;
  SharedProgram& operator=(const SharedProgram&) = delete;
  SharedProgram(SharedProgram&& other) noexcept;
  SharedProgram& operator=(SharedProgram&& other) noexcept;

  // Finds or compiles the program for the current context. False (and an
  // empty handle) when compiling or linking fails; the host log has why.
  bool Compile(const std::string& vertexSource, const std::string& fragmentSource);
  // The same, with the link left running on the driver's threads (see
  // gl/parallel_link.h): the handle is not usable until Poll or Wait says
  // Linked. False only when GL could not create the objects.
  bool StartCompile(const std::string& vertexSource, const std::string& fragmentSource);
  // Never waits. A failed link is reported once and the handle emptied.
  ovgl::LinkState Poll();
  ovgl::LinkState Wait();
  // Drops this reference; the last one deletes the program. Needs the
  // program's context current.
  void Reset();
  GLuint Id() const { return id_; }
  bool Valid() const { return id_ != 0; }

 private:
  ovgl::LinkState Finish(ovgl::LinkState state);
  // Takes a reference to the context's cached program of these sources;
  // false when there is none yet.
  bool TakeShared(void* context, const std::string& vertexSource, const std::string& fragmentSource);

  GLuint id_ = 0;
  bool checked_ = false;  // its link status is known good
};

}  // namespace ffglqs
