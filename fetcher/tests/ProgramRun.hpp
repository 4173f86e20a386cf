#pragma once
// Runs a program as a child process and collects what it wrote and how it ended.
#include <map>
#include <string>
#include <vector>

namespace programrun {

enum class Stdout {
  Captured,    // a pipe that the test reads to the end
  DevFull,     // /dev/full: every write fails with ENOSPC
  BrokenPipe,  // a pipe whose reading end is closed before the program starts
};

struct Options {
  std::vector<std::string> args;              // after argv[0]
  std::map<std::string, std::string> setEnv;  // set in the child's environment
  std::vector<std::string> unsetEnv;          // removed from the child's environment
  Stdout stdoutMode = Stdout::Captured;
  std::string argv0;  // argv[0]; the program's path when empty
};

struct Result {
  int exitStatus = -1;  // -1 when the program was killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

Result run(const std::string& program, const Options& options);

}  // namespace programrun
