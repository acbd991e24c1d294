#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace amber::host {

// An encoder program (ffmpeg) running beside us, fed through two pipes: its
// standard input and its file descriptor 3. The write ends stay with us,
// non-blocking and closed on exec, so that no other child of ours keeps the
// encoder's input open. Its standard output is discarded and its error
// output kept in an unnamed scratch file, for the message when it fails.
//
// The encoder runs in a process group of its own, so that a Ctrl-C at the
// terminal reaches only us and we decide what becomes of the encode.
class EncoderProcess {
 public:
  // Starts `argv[0]`, looked up on PATH, with the arguments given (no shell).
  // On failure returns null and says why in *error.
  static std::unique_ptr<EncoderProcess> Spawn(const std::vector<std::string>& argv, std::string* error);

  // Kills the encoder if it is still running.
  ~EncoderProcess();
  EncoderProcess(const EncoderProcess&) = delete;
  EncoderProcess& operator=(const EncoderProcess&) = delete;

  int stdinFd() const { return stdin_; }
  int fd3() const { return fd3_; }

  // Closes both pipes: the encoder sees the end of its input.
  void closeInputs();
  // Closes the picture pipe only: the encoder sees the end of the pictures
  // and takes the rest of the sound as fast as it can.
  void closePictureInput();
  // Waits for the encoder to end. True if it exited with status 0; otherwise
  // *why says how it ended and what it last printed. With a limit, an encoder
  // still running after it is killed; so is one still running `stopGrace`
  // after `stopRequested` first answers yes.
  bool wait(std::string* why, std::optional<std::chrono::milliseconds> limit = std::nullopt,
            const std::function<bool()>& stopRequested = {},
            std::chrono::milliseconds stopGrace = std::chrono::milliseconds(1000));
  // Ends the encoder at once (abandoned encode) and waits for it.
  void kill();

  // The last lines the encoder wrote to its error output.
  std::string errorOutputTail() const;
  // Whether the encoder has ended or written to its error output (which we
  // ask to hold errors only); it stays to be waited for.
  bool inTrouble() const;

 private:
  EncoderProcess() = default;

  pid_t pid_ = -1;
  int stdin_ = -1;
  int fd3_ = -1;
  int errorLog_ = -1;
  std::string program_;
};

}  // namespace amber::host
