// A door caller on a telnet connection played by the test: a terminal (libvterm, code page 437
// or UTF-8, of a given size) that answers the form's position requests as it computes them (or
// late, or never), and a telnet client that answers DO NAWS with its size, refuses it, or says
// nothing, as one whose board negotiated the window size already does (a client does not
// acknowledge a mode it is in). The form runs under a DoorHost on the connection's other end.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/caller_terminal.h"
#include "tests/support/door_host.h"
#include "tests/support/pty_session.h"

// What the client answers to DO NAWS.
enum class WindowSizeAnswer { kSize, kRefusal, kNothing };

class TelnetTerminal {
 public:
  TelnetTerminal(const CallerTerminal& terminal, WindowSizeAnswer window_size);
  ~TelnetTerminal();
  TelnetTerminal(const TelnetTerminal&) = delete;
  TelnetTerminal& operator=(const TelnetTerminal&) = delete;

  // Starts the form on a fresh loopback connection; kSocketFd in the arguments is its socket.
  bool Start(const std::vector<std::string>& arguments);
  bool Type(const std::string& bytes);
  bool WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                 std::chrono::milliseconds timeout = kDefaultWait);
  ExitResult WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);

  const VtermScreen& screen() const { return screen_; }
  // The data the form sent, telnet commands taken out.
  const std::string& output() const { return output_; }
  const std::string& directory() const { return host_.directory(); }
  std::string Describe() const;

 private:
  bool Pump(int timeout_ms);  // false once the connection is closed
  void Take(const char* bytes, size_t count);

  WindowSizeAnswer window_size_;
  VtermScreen screen_;
  ReplyQueue replies_;
  DoorHost host_;
  DoorRun* form_ = nullptr;
  int fd_ = -1;
  std::string to_send_;
  std::string output_;
  std::string command_;  // a telnet command not finished yet
};
