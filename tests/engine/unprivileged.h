#pragma once
// Running part of a test as an operator without privileges, for the cases where who owns a
// file decides what may be done with it. Where the tests run as root, the part runs in a
// child process that has become the user "nobody" (65534); elsewhere the test cannot make
// files of another owner and is skipped.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace engine::testing {

constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Skips the test unless it runs as root.
#define SKIP_UNLESS_ROOT()                                                                  \
  if (::geteuid() != 0)                                                                     \
  GTEST_SKIP() << "needs root to make files of another owner and to act as user nobody"

// Runs `body` in a child process as user and group 65534 and gives its exit code (255 when
// the child could not become that user or did not end normally). The child's expectations do
// not reach the parent: the body says what it found through its code.
inline int AsUnprivilegedUser(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedGroup, kUnprivilegedGroup,
                                                    kUnprivilegedGroup) != 0 ||
        ::setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) != 0) {
      ::_exit(255);
    }
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace engine::testing
