#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace kolbrix::test {

// An exclusive hold on something every process of the machine shares, such as a file a system
// service always writes at the same place: CTest's resource locks keep apart the tests of one
// run only, this also those of other build trees run at the same time. Taken within
// timeoutSeconds or not at all; let go with the object, or by the system when the process ends.
class TMachineLock {
 public:
  TMachineLock(const std::string& name, int timeoutSeconds) : path_("/tmp/kolbrix-" + name + ".lock") {
    fd_ = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!(held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~TMachineLock() {
    if (fd_ >= 0) close(fd_);
  }
  TMachineLock(const TMachineLock&) = delete;
  TMachineLock& operator=(const TMachineLock&) = delete;

  bool Held() const { return held_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace kolbrix::test
