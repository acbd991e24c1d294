#pragma once
// Looking into a recorded video with the real ffprobe and ffmpeg: its
// streams, and its picture and sound decoded to raw samples.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/clock.h"

extern char** environ;

namespace amber::testing {

// One refresh of the 640x480 mode, the longest a refresh lasts: a video
// frame's time may be off by this much.
constexpr double kFrameSeconds = 1001.0 / 60000.0;

// Virtual time in seconds, the unit of a video's timestamps.
inline double Seconds(machine::Nanos t) { return static_cast<double>(t) * 1e-9; }

struct ToolRun {
  int status = -1;  // exit status, -1 if it could not run or was killed
  std::string output;  // standard output and error together
};

// Runs a program found on PATH with its output collected (no shell).
inline ToolRun RunTool(const std::vector<std::string>& args) {
  ToolRun run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return run;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// "key=value" lines as ffprobe's default writer prints them.
inline std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> kv;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

// One stream's (or the container's) fields, e.g. Probe(f, "v:0", "codec_name,width").
inline std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream,
                                                const std::string& fields) {
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (stream.empty()) {
    args.insert(args.end(), {"-show_entries", "format=" + fields});
  } else {
    args.insert(args.end(), {"-select_streams", stream, "-count_frames", "-show_entries", "stream=" + fields});
  }
  args.insert(args.end(), {"-of", "default=noprint_wrappers=1", path});
  const ToolRun r = RunTool(args);
  if (r.status != 0) throw std::runtime_error("ffprobe failed on " + path + ": " + r.output);
  return KeyValues(r.output);
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture as 8-bit luma (full range), every frame at width x height, in
// presentation order.
inline std::vector<std::vector<std::uint8_t>> DecodeLuma(const std::string& path, const std::string& rawPath,
                                                          int width, int height) {
  const ToolRun r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v:0", "-vf",
                             "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                 ":flags=neighbor:out_range=full,format=gray",
                             "-fps_mode", "passthrough", "-f", "rawvideo", rawPath});
  if (r.status != 0) throw std::runtime_error("ffmpeg could not decode the picture of " + path + ": " + r.output);
  const std::vector<std::uint8_t> all = ReadAll(rawPath);
  const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
    frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  return frames;
}

// The picture as 8-bit RGB at the stream's own size, every frame in
// presentation order, converted as a player that honours the stream's colour
// tags does (with the matrix the stream is tagged with, and rounded as
// exactly as swscale can: its fast path alone is up to 2 levels off).
inline std::vector<std::vector<std::uint8_t>> DecodeRgb(const std::string& path, const std::string& rawPath,
                                                         int width, int height) {
  const ToolRun r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v:0", "-vf",
                             "scale=flags=accurate_rnd+full_chroma_int,format=rgb24",
                             "-fps_mode", "passthrough", "-f", "rawvideo", rawPath});
  if (r.status != 0) throw std::runtime_error("ffmpeg could not decode the picture of " + path + ": " + r.output);
  const std::vector<std::uint8_t> all = ReadAll(rawPath);
  const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
    frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  return frames;
}

// A picture file (PNG) as 8-bit RGB.
inline std::vector<std::uint8_t> ReadImageRgb(const std::string& path, const std::string& rawPath) {
  const ToolRun r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", rawPath});
  if (r.status != 0) throw std::runtime_error("ffmpeg could not read " + path + ": " + r.output);
  return ReadAll(rawPath);
}

// One video frame as ffprobe sees it: when it is shown, in seconds, and
// whether it is a keyframe.
struct VideoFrame {
  double time = 0;
  bool key = false;
};

// Every video frame of the file, in presentation order.
inline std::vector<VideoFrame> VideoFrames(const std::string& path) {
  const ToolRun r = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=pts_time,key_frame", "-of", "csv=p=0", path});
  if (r.status != 0) throw std::runtime_error("ffprobe failed on " + path + ": " + r.output);
  std::vector<VideoFrame> frames;
  std::size_t pos = 0;
  while (pos < r.output.size()) {
    const std::size_t nl = r.output.find('\n', pos);
    const std::string line = r.output.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? r.output.size() : nl + 1;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // Fields come in ffprobe's order: key_frame, then pts_time.
    frames.push_back({std::stod(line.substr(comma + 1)), line.substr(0, comma) == "1"});
  }
  return frames;
}

// The frame on show at `seconds`: the last one that starts at or before it.
inline std::size_t FrameShownAt(const std::vector<VideoFrame>& frames, double seconds) {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].time <= seconds) shown = i;
  return shown;
}

// The sound as 16-bit mono samples at `rate`.
inline std::vector<std::int16_t> DecodeSound(const std::string& path, const std::string& rawPath, int rate) {
  const ToolRun r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                             std::to_string(rate), "-f", "s16le", rawPath});
  if (r.status != 0) throw std::runtime_error("ffmpeg could not decode the sound of " + path + ": " + r.output);
  const std::vector<std::uint8_t> bytes = ReadAll(rawPath);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

}  // namespace amber::testing
