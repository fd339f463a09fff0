#pragma once

#include <cstddef>
#include <string>

namespace kolbrix::screen::wlroots {

// A connection to a compositor's IPC socket (sway's, Hyprland's), closed with the object. Every
// failure (no socket at path, a compositor that stops answering for a few seconds, a reply cut
// short or larger than any window tree) raises formats::Exception with the message given.
class TIpcSocket {
 public:
  TIpcSocket(const std::string& path, std::string failure);
  ~TIpcSocket();
  TIpcSocket(const TIpcSocket&) = delete;
  TIpcSocket& operator=(const TIpcSocket&) = delete;

  void Send(const void* data, size_t size);
  void Receive(void* data, size_t size);
  // Everything up to the end of the connection.
  std::string ReceiveAll();

  // The longest reply taken: a tree of many thousand windows stays far below.
  static constexpr size_t kMaxReply = 64u << 20;

 private:
  [[noreturn]] void Fail() const;

  int fd_ = -1;
  std::string failure_;
};

}  // namespace kolbrix::screen::wlroots
