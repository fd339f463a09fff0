/*
 * Talks to a compositor over a Unix stream socket with blocking calls. The constructor connects
 * and sets the timeouts, after which Send and Receive loop until the exact byte count has passed,
 * while ReceiveAll reads until the peer closes. Failures go through Fail, which throws the
 * caller's message.
 */
#include "screen/wlroots/IpcSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "formats/core/Exceptions.h"

namespace kolbrix::screen::wlroots {

namespace {

constexpr int kReplyTimeoutSeconds = 5;

}  // namespace

TIpcSocket::TIpcSocket(const std::string& path, std::string failure) : failure_(std::move(failure)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the copy below includes.
  if (path.empty() || path.size() >= sizeof address.sun_path) Fail();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Fail();
  const timeval timeout{kReplyTimeoutSeconds, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

TIpcSocket::~TIpcSocket() {
  if (fd_ >= 0) close(fd_);
}

void TIpcSocket::Fail() const { throw formats::Exception(failure_); }

void TIpcSocket::Send(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL makes a peer that has closed show up as an error return instead of a SIGPIPE,
    // which by default ends the process.
    const ssize_t sent = send(fd_, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0) Fail();
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
}

void TIpcSocket::Receive(void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = recv(fd_, bytes, size, 0);
    // Zero means the peer closed before size bytes came, so a short reply fails just like a
    // timeout.
    if (got <= 0) Fail();
    bytes += got;
    size -= static_cast<size_t>(got);
  }
}

std::string TIpcSocket::ReceiveAll() {
  std::string reply;
  char chunk[65536];
  for (;;) {
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got == 0) return reply;
    if (got < 0 || reply.size() + static_cast<size_t>(got) > kMaxReply) Fail();
    reply.append(chunk, static_cast<size_t>(got));
  }
}

}  // namespace kolbrix::screen::wlroots
