/*
 * Runs an executable under fork and execv, with standard output on a pipe and standard error in a
 * mkstemp file that is read back only by finish. readStdoutUntil and finish both append to the
 * same stdoutText_, so text read while waiting stays in the final result. finish reaps the child
 * and sets pid_ to -1, which stops the destructor from killing it; a child never finished is sent
 * SIGKILL and reaped there.
 */
#include "tests/app/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  char stderrTemplate[] = "/tmp/qv_child_stderr_XXXXXX";
  const int stderrFd = ::mkstemp(stderrTemplate);
  if (stderrFd < 0) throw std::runtime_error("cannot make a scratch file for standard error");
  stderrFile_ = stderrTemplate;
  int pipeEnds[2];
  // O_CLOEXEC keeps the pipe's own ends out of the executed program; dup2 clears that flag on the
  // copy made as standard output, so the child's output stays open.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");

  std::vector<std::string> argvText{executable.string()};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The char pointers point into argvText, which must stay alive and unchanged until execv.
  for (std::string& argument : argvText) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  // In the child: an execv failure ends it with status 127 through _exit, so nothing of the
  // parent's state runs again in the copy.
  if (pid_ == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(stderrFd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ::close(stderrFd);
  // The parent has closed its write end, so reads see end of file once the child and its
  // descendants close theirs.
  stdoutFd_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  std::error_code ignored;
  std::filesystem::remove(stderrFile_, ignored);
}

bool ChildProcess::readSome() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(stdoutFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is end of file and a negative value is an error other than EINTR; both end reading.
    if (got <= 0) return false;
    stdoutText_.append(buffer, static_cast<size_t>(got));
    return true;
  }
}

bool ChildProcess::readStdoutUntil(const std::string& text) {
  while (stdoutText_.find(text) == std::string::npos) {
    if (!readSome()) return false;
  }
  return true;
}

void ChildProcess::sendSignal(int signal) { ::kill(pid_, signal); }

ChildProcess::Result ChildProcess::finish() {
  while (readSome()) {
  }
  Result result;
  int status = 0;
  // Retries waitpid when a signal interrupts it, so the child is always reaped before the status
  // is read.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A child ended by a signal keeps exitStatus at -1; one that exited keeps endingSignal at 0.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.endingSignal = WTERMSIG(status);
  result.stdoutText = stdoutText_;
  std::ifstream stderrStream(stderrFile_);
  std::ostringstream stderrText;
  stderrText << stderrStream.rdbuf();
  result.stderrText = stderrText.str();
  return result;
}

ChildProcess::Result ChildProcess::run(const std::filesystem::path& executable,
                                       const std::vector<std::string>& arguments) {
  ChildProcess child(executable, arguments);
  return child.finish();
}
