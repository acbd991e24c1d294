#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace amber::host {

// A file that a run writes and that takes its name only once it is whole.
//
// The bytes go to a scratch file beside the one asked for (".NAME.XXXXXX.partial",
// in the same directory, so that the rename cannot cross file systems), and
// commit() renames it over that name in one step. A file never committed is
// removed: however the run ends, whatever had the name before is left as it
// was, and nothing half-written is left behind. A file written over keeps its
// permissions, and its owner and group where we may give them (as root). A
// link to a file has the file it leads to replaced; the link stays. A hard
// link to the old file keeps the old file, as with an editor that saves by
// renaming.
//
// A target that is not a plain file cannot be replaced that way and is written
// straight: a device (/dev/null, /dev/full), a pipe, or one of the process's
// own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N).
//
// Every descriptor is closed on exec. Nothing is thrown: a failure comes back
// as false with a message that names the file and the system's reason (in
// *error), and the file is thrown away at once.
class OutputFile {
 public:
  // Whether the new file may take the place of one already there.
  enum class Replace { Allowed, Never };

  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether a file could be written under `path` now, as open() would find
  // it (the name, the directory, the permissions), without making anything.
  static bool CheckPlace(const std::string& path, std::string* error);

  // Opens the scratch file for writing (or the target itself, see above).
  bool open(const std::string& path, std::string* error, Replace replace = Replace::Allowed);
  // Only names the scratch file, for another program to write by name; a
  // target written straight is not opened at all.
  bool reserve(const std::string& path, std::string* error);

  // Between a successful open (or reserve) and the commit or discard.
  bool isOpen() const { return open_; }
  bool completed() const { return completed_; }
  // The name asked for.
  const std::string& path() const { return path_; }
  // Where the bytes go until the commit: the scratch file, or the target.
  const std::string& writtenPath() const { return scratch_.empty() ? path_ : scratch_; }
  bool straight() const { return straight_; }
  // The kind of what had the name when it was opened (S_IFREG, S_IFCHR,
  // S_IFIFO, ... of the file a link leads to); 0 when nothing had it.
  mode_t existingType() const { return existingType_; }
  // Whether the open file can be gone back over (a file, /dev/null), which a
  // pipe, a socket or a terminal cannot.
  bool seekable() const;

  int fd() const { return fd_; }
  // A buffered stream on the descriptor, made on first use; the file owns it.
  std::FILE* stream();

  // Flushes, makes the bytes durable and closes, keeping the scratch name:
  // the file is whole but not yet in place. Called by commit() when needed.
  bool complete(std::string* error);
  // Gives the whole file its name.
  bool commit(std::string* error);
  // Throws the file away (a target written straight is only closed).
  void discard();
  // Fails the file for the reason given: the message ("cannot write NAME:
  // why") goes to *error, and the file is thrown away. False.
  bool fail(const std::string& why, std::string* error);

  // After a discard that could not remove the scratch file (its directory
  // made read-only meanwhile, say): a message giving its full name, for the
  // person to remove it. A failure's message says it already.
  const std::string& leftBehind() const { return leftBehind_; }

 private:
  bool prepare(const std::string& path, std::string* error, Replace replace, bool openIt);
  void closeDescriptor();
  // Gives the scratch file the owner and group of the file it replaces.
  void takeOwner(int fd) const;

  std::string path_;     // the name asked for
  std::string target_;   // the file replaced (the end of a link)
  std::string scratch_;  // empty when written straight
  std::string leftBehind_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool straight_ = false;
  bool open_ = false;
  bool completed_ = false;
  Replace replace_ = Replace::Allowed;
  mode_t mode_ = 0644;
  mode_t existingType_ = 0;
  bool replacing_ = false;  // a file was there: its owner and group are kept
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

// Puts the failure of an output and what its file left behind into `into`,
// each once: `error` is the output's first failure ("" for none).
void CollectFileErrors(const std::string& error, const OutputFile& file, std::vector<std::string>& into);

}  // namespace amber::host
