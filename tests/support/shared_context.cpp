/*
 * Makes the context on the first call and gives later callers the same outcome, success or
 * failure.
 */
#include "shared_context.h"

#include <memory>

#include "tools/glcontext/gl_context.h"

namespace testsupport {

bool EnsureContext(std::string* error) {
  static std::unique_ptr<hostgl::Context> context;
  static std::string failure;
  if (!context && failure.empty()) {
    context = hostgl::Context::Create(&failure);
    // An empty text would make the next call try again.
    if (!context && failure.empty()) failure = "no GL context";
  }
  if (error) *error = failure;
  return context != nullptr;
}

}  // namespace testsupport
