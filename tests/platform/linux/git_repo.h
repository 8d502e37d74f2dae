// Real git repositories for the tests of the index reader and of what the
// layer keeps: a HostTree in which the installed git makes repositories,
// worktrees and submodules, and RunGit for git in any directory (the
// end-to-end tests make their repositories in their own trees).
// Every git runs with an environment of its own (a home inside the tree,
// no system or user configuration), so nothing of the machine's own git
// set-up reaches the tests and nothing outside the tree is written.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace git_test {

// Runs the command argv (git and its arguments) in dir with an environment
// of its own: HOME is home (inside the test's tree), no system or user
// configuration, a fixed author. Its standard output goes to out, its
// standard error to home/stderr; the wait status, or -1.
inline int RunGit(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& home, std::string& out) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      "HOME=" + home,
      "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
      "GIT_CONFIG_NOSYSTEM=1",
      "GIT_CONFIG_GLOBAL=" + home + "/gitconfig",
      "GIT_AUTHOR_NAME=Test", "GIT_AUTHOR_EMAIL=test@example.org",
      "GIT_COMMITTER_NAME=Test", "GIT_COMMITTER_EMAIL=test@example.org",
      "GIT_TERMINAL_PROMPT=0", "LC_ALL=C",
  };
  const std::string errors = home + "/stderr";
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(pipeFds[1], 1);
    if (errorFd >= 0) ::dup2(errorFd, 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> args, envp;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& var : env) envp.push_back(const_cast<char*>(var.c_str()));
    envp.push_back(nullptr);
    ::execvpe(argv[0].c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = -1;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

class GitRepos {
 public:
  GitRepos() { tree_.MakeDir("home"); }

  const host_test::HostTree& Tree() const { return tree_; }
  std::string Path(const std::string& rel) const { return tree_.Path(rel); }

  // Runs git in the directory rel of the tree; its standard output, or a
  // test failure when it does not end with 0.
  std::string Git(const std::string& rel, std::initializer_list<std::string> args) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args);
    std::string out;
    const int status = Run(Path(rel), argv, out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "git failed in " << rel << ": " << Joined(argv) << "\n"
        << tree_.Read("home/stderr");
    return out;
  }

  // Runs git where it may fail (a merge with a conflict); its exit status.
  int TryGit(const std::string& rel, std::initializer_list<std::string> args) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args);
    std::string out;
    const int status = Run(Path(rel), argv, out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The paths that `git ls-files -z` with options lists, in its order.
  std::vector<std::string> LsFiles(const std::string& rel,
                                   std::initializer_list<std::string> options = {}) const {
    std::vector<std::string> argv{"git", "ls-files", "-z"};
    argv.insert(argv.end(), options);
    std::string out;
    const int status = Run(Path(rel), argv, out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tree_.Read("home/stderr");
    std::vector<std::string> paths;
    for (size_t start = 0; start < out.size();) {
      const size_t end = out.find('\0', start);
      paths.push_back(out.substr(start, end - start));
      start = end == std::string::npos ? out.size() : end + 1;
    }
    return paths;
  }

  // A new repository at rel with one commit of the files given (path and
  // content), made by the tree's one user.
  void MakeRepo(const std::string& rel,
                const std::vector<std::pair<std::string, std::string>>& files,
                std::initializer_list<std::string> initOptions = {}) const {
    tree_.MakeDir(rel);
    std::vector<std::string> init{"git", "init", "-q"};
    init.insert(init.end(), initOptions);
    std::string out;
    EXPECT_EQ(Run(Path(rel), init, out), 0) << tree_.Read("home/stderr");
    for (const auto& [path, content] : files) Write(rel + "/" + path, content);
    Git(rel, {"add", "-A"});
    Git(rel, {"commit", "-q", "-m", "first"});
  }

  void Write(const std::string& rel, const std::string& content = "") const {
    const size_t slash = rel.rfind('/');
    if (slash != std::string::npos) tree_.MakeDir(rel.substr(0, slash));
    tree_.WriteFile(rel, content);
  }

 private:
  static std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
  }

  int Run(const std::string& dir, const std::vector<std::string>& argv,
          std::string& out) const {
    return RunGit(dir, argv, tree_.Path("home"), out);
  }

  host_test::HostTree tree_;
};

}  // namespace git_test
