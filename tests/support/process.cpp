// Runs a program as a child process, with a deadline, collecting its output.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "tests/support/paths.h"
#include "tests/support/poll.h"

// Runs programs in child processes, either to their end with output read through pipes or in the
// background with output sent to a file. Both ways fork, set up the standard streams and hand over
// to the same exec step. A background child must be waited for by its owner, which ChildProcess
// does while it tracks the exit code.
extern char** environ;

namespace testsupport {

namespace {
// In a forked child: becomes the program, or ends with 127.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(args[0], args.data(), envp.data());
  // _exit skips the exit handlers and the buffered output copied from the parent, which would
  // otherwise run or appear twice.
  _exit(127);
}

}  // namespace

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) env.push_back(*e);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    // Comparing with the "=" included keeps a change to PATH from touching PATHS. Stepping i back
    // after an erase makes the loop look at the entry that moved into its place.
    for (size_t i = 0; i < env.size(); i++)
      if (env[i].compare(0, name.size() + 1, name + "=") == 0) env.erase(env.begin() + (long)i--);
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath, int keepFd, int stdinFd, bool truncate) {
  // Taken before the fork so the child can compare. If the parent died before prctl took effect,
  // no death signal would come, and the changed parent id tells the child to leave.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(126);
  int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
  int out = outputPath.empty()
                ? open("/dev/null", O_WRONLY)
                : open(outputPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0644);
  if (in < 0 || out < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  // The streams are already copied to 0, 1 and 2, so their originals can go along with whatever
  // else was inherited below 1024.
  for (int fd = 3; fd < 1024; fd++)
    if (fd != keepFd) close(fd);
  ExecChild(argv, env);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         double timeoutSeconds, const std::string& workingDirectory, const std::string& inputPath,
                         uint64_t addressSpaceBytes) {
  ProcessResult result;
  std::vector<std::string> env = MergedEnvironment(extraEnv);

  int outPipe[2], errPipe[2];
  // Close-on-exec drops the pipe ends when the program starts, while the copies dup2 makes on 1
  // and 2 stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    const int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    const rlimit limit = {addressSpaceBytes, addressSpaceBytes};
    if (addressSpaceBytes && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    ExecChild(argv, env);
  }
  // While the parent held the write ends, its reads would never reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  // Both pipes are watched together, so a child cannot block on one full pipe while the other is
  // being read. The loop ends at end of file on both or at the deadline.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // A timeout or an interrupted call goes back to the deadline check.
    if (poll(fds, 2, (int)left.count()) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll ignores entries with a negative descriptor.
        fds[i].fd = -1;
        open--;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, (size_t)n);
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = !killed && WIFEXITED(status);
  if (result.exited) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& outputPath, int keepFd, int stdinFd, bool append) {
  Stop();
  pid_ = StartProcess(argv, env, outputPath, keepFd, stdinFd, !append);
  ended_ = false;
  exitCode_ = -1;
  return pid_ > 0;
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  // WNOHANG gives 0 while the child runs. Once its id comes back the child is reaped and cannot be
  // waited for again, so the result is stored.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

bool ChildProcess::WaitForExit(double seconds) {
  // Without the Started check, a child that never started would count as ended.
  return Started() && PollUntil(seconds, [&] { return !Running(); });
}

void ChildProcess::Stop(double seconds) {
  // This also reaps a child that has already ended, so no signal goes to an id that is no longer
  // ours.
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (WaitForExit(seconds)) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  exitCode_ = 128 + SIGKILL;
}

}  // namespace testsupport
