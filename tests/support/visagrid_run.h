// Runs the visagrid program for end-to-end tests (Linux): its exit code and
// what it printed, with its output kept in a work folder of the test's.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct VisagridResult {
  int code = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// args are already quoted where needed; work must exist.
inline VisagridResult RunVisagrid(const std::string& exe, const std::string& args, const std::string& work) {
  const std::string command =
      std::string("'") + exe + "' " + args + " >'" + work + "/stdout' 2>'" + work + "/stderr'";
  VisagridResult result;
  const int status = std::system(command.c_str());
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Slurp(work + "/stdout");
  result.err = Slurp(work + "/stderr");
  return result;
}

}  // namespace testsupport
