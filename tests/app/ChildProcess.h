// ChildProcess: runs an executable as a subprocess for end-to-end tests.
//
// Standard output comes back through a pipe, so a test can wait for a line
// before it acts (readStdoutUntil); standard error goes to a scratch file,
// so that a chatty log can never block the child. Not thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
 public:
  struct Result {
    int exitStatus = -1;    // exit code, or -1 when ended by a signal
    int endingSignal = 0;   // the signal that ended it, or 0
    std::string stdoutText;
    std::string stderrText;
  };

  // Starts `executable` with `arguments`; throws std::runtime_error when it
  // cannot start.
  ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments);
  ~ChildProcess();  // kills and reaps the child when finish() was not called
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output until it holds `text`; false at end of output.
  bool readStdoutUntil(const std::string& text);
  void sendSignal(int signal);
  // Reads the rest of the output and waits for the child to end.
  Result finish();

  // Starts, finishes and returns the result.
  static Result run(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

 private:
  bool readSome();

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::filesystem::path stderrFile_;
  std::string stdoutText_;
};
