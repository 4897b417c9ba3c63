// Everything that depends on the operating system: key input, wildcard expansion,
// file identity, the folder access test, outputs that are complete or absent, and
// the codec's temporary files. A port swaps this module only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Reads one key from standard input: its code, or the two-code form (0 or 224,
// then the scan code on the next call) for cursor and function keys; -1 at end
// of input or on a read error. A terminal is put in raw mode only for the read,
// and a key with a character is echoed to it.
int read_key();

// Replaces every argument after argv[0] whose last path component holds '*' or
// '?' with its matches (case-insensitive, sorted without regard to case); an
// argument that names an entry as it stands, or matches nothing, stays as typed.
std::vector<std::string> expand_wildcards(int argc, char** argv);

// The order of the wildcard expansion: letters A to Z without regard to case, ties
// broken by byte order.
bool in_wildcard_order(const std::string& a, const std::string& b);

// Owns the storage of an expanded argument list and exposes it as argc/argv.
// Built first thing in main; it also opens /dev/null on any standard stream the
// program was started without, so that no file it opens later takes that number.
class ArgumentList {
 public:
  ArgumentList(int argc, char** argv);
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// True when output_path names the existing file input_path (same device and
// inode, so links and relative paths count); errno is left as it was.
bool is_same_file(const std::string& input_path, const std::string& output_path);

// What two names of one file share and two files never do.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the file that path names (through links); nothing when there is
// none. errno is left as it was.
std::optional<FileIdentity> file_identity(const std::string& path);

// An open stream, closed when its owner goes.
struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// fopen, except that a folder is refused with errno EISDIR, as the desktop
// console refuses it, instead of opening for reading as an empty file.
std::FILE* open_file(const std::string& path, const char* mode);

// What a replay stream reads from: the bytes already read, then the rest of the file.
// Its owner keeps it while the stream is open.
struct ReplaySource {
  std::FILE* file;
  unsigned char head[16];
  std::size_t head_length;
  std::int64_t position;  // in the replayed stream, which starts where file stood before head
  std::int64_t origin;    // file's position before head was read; -1 when it cannot seek
};

// A read stream that gives head's length bytes (16 at most), then file's from where
// it stands, as if head had not been read: how bytes already read from a pipe are
// handed on without seeking back. It seeks where file can (head being its bytes just
// before where it stood). Closing it leaves file open; nullptr when it cannot be made.
std::FILE* open_replay_stream(std::FILE* file, const unsigned char* head, std::size_t length,
                              ReplaySource* source);

// Writes text to the standard error's descriptor in one call (more only when the
// system takes part of it), so that lines of runs sharing a log do not interleave.
void write_to_error_stream(const std::string& text);

// True when file is open on what standard input reads (through /dev/stdin, or by
// the name of the file or pipe it was given).
bool is_standard_input(std::FILE* file);

// The folder for temporary files: TMPDIR when set and not empty, else the system's.
const char* temp_folder();

// A read-write stream on a file without a name in folder, so it vanishes when closed
// even if the program is killed; nullptr with errno set when it cannot be made.
std::FILE* open_anonymous_file(const char* folder);

// Positioned transfers of exactly byte_count bytes at file_offset on file's
// descriptor, leaving the stream's own position alone; false on an error, a full
// disk or (reading) an early end of file.
bool read_at(std::FILE* file, unsigned char* buffer, long file_offset, long byte_count);
bool write_at(std::FILE* file, unsigned char* buffer, long file_offset, long byte_count);

// Memory for the codec's large pool blocks; nullptr when there is none. Blocks of
// whole-image size come from their own mapping advised for huge pages (they are
// touched once, row by row, so page faults would dominate); smaller ones from the
// heap, which keeps them for the next file of a batch.
void* get_large_block(std::size_t size);
void free_large_block(void* block);

// Write-access test on a folder; false with errno set when it fails.
bool folder_is_writable(const std::string& folder);

// Up to count bytes of file's descriptor at offset, leaving the stream's own
// position alone; how many were read, 0 at the end of the file or on an error.
std::size_t read_at_most(std::FILE* file, std::uint64_t offset, unsigned char* buffer,
                         std::size_t count);

// The size of the regular file open as file; nothing for a pipe, a device or a
// terminal, whose size is not known in advance.
std::optional<std::uint64_t> regular_file_size(std::FILE* file);

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t physical_memory_bytes();

// True when something an output would replace exists at path: a file (one we may
// not read too), a block device, or a symbolic link to one of them or to nothing (a
// dangling link). Nothing is opened. A folder, a character device, a FIFO or a
// socket (or a link to one) is no file to overwrite. errno is left as it was.
bool output_exists(const std::string& path);

// How the output at path is written: in place (a device or a FIFO, also behind a
// symbolic link: /dev/stdout), or into a new file that then takes the name (a
// missing name, a regular file, a symbolic link to one or a dangling link: the link
// itself is replaced, never its target). kept_permissions are those of the regular
// file replaced, -1 where a new file's apply. Nothing, with errno set, for a folder
// (EISDIR), a regular file that may not be written (EACCES, as opening it would
// fail; unless protected_too, for an input replaced in place on the user's word) or a
// name that cannot be examined.
struct OutputTarget {
  bool in_place;
  int kept_permissions;
};
std::optional<OutputTarget> examine_output(const std::string& path, bool protected_too = false);

// A tail that no other process running now puts into its file names; attempt tells
// apart the names one process asks for.
std::string unique_name_tail(unsigned attempt);

// Creates path for writing, exclusively and never through a symbolic link, with
// kept_permissions (-1: new_mode under the umask). Until it is renamed or
// removed the file is pending: it is removed when the program ends first,
// through exit or a termination signal (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE and
// the like), which then ends the program as it would have, with the terminal mode
// restored. nullptr with errno set when it cannot be made (EEXIST: the name is taken).
std::FILE* create_pending_file(const std::string& path, int kept_permissions, int new_mode);

// The permission bits of the regular file open as file; -1 for anything else.
int permission_bits(std::FILE* file);

// Flushes and closes file, forcing it to the disk first when sync_to_disk; false
// with errno set when a write failed, now or earlier, or the close did.
bool close_written_file(std::FILE* file, bool sync_to_disk);

// Gives the closed pending file the name path in one step, replacing whatever had
// that name (a symbolic link itself, not its target), or without replace only while
// nothing has it (EEXIST otherwise); with sync_to_disk the new name is forced to the
// disk too. False with errno set, the pending file removed and path left as it was,
// when the rename fails.
bool rename_pending_file(const std::string& pending_path, const std::string& path,
                         bool sync_to_disk, bool replace = true);

// Removes a pending file (closed or not) and lets it go; errno is left as it was.
void remove_pending_file(const std::string& pending_path);

// One entry of a folder as a walk of a photo tree needs it: a folder (not through a
// symbolic link, which is not followed) or a file (a regular file, or a link to one).
struct FolderEntry {
  std::string name;
  bool is_folder;
  bool is_file;
};

// The entries of folder but "." and "..", in the wildcard order; none when it cannot
// be read.
std::vector<FolderEntry> list_folder(const std::string& folder);

// True when path names a folder, also through a symbolic link.
bool names_folder_itself(const std::string& path);

// Makes folder with the permission bits of the folder model (exactly, whatever the
// umask), or finds it made; false with errno set otherwise.
bool make_folder_like(const std::string& folder, const std::string& model);

// When a file was last read and written, to the nanosecond.
struct FileTimes {
  std::int64_t access_seconds;
  long access_nanoseconds;
  std::int64_t modification_seconds;
  long modification_nanoseconds;
};

// The times of the regular file open as file; nothing for another kind of file or
// when they cannot be read.
std::optional<FileTimes> file_times(std::FILE* file);

// Flushes file and gives it times; false when either fails.
bool set_file_times(std::FILE* file, const FileTimes& times);

// How many names the file at path has (hard links); 0 when there is none.
unsigned link_count(const std::string& path);

// The path of the file that path names: path itself, or when it is a symbolic link
// the link's file, every link followed (path when that cannot be resolved).
std::string resolved_path(const std::string& path);

// Gives file the owner and group (as far as the system permits), the extended
// attributes (ACLs among them) and the permission bits of the file at model.
void copy_owner_and_attributes(const std::string& model, std::FILE* file);

// True when the files at a and b hold the same bytes.
bool same_contents(const std::string& a, const std::string& b);

// A worker process of the run and the pipes to it and from it.
struct WorkerProcess {
  int pid;
  int to;
  int from;
};

// The cores this process may run on (its affinity mask); at least 1.
unsigned available_cores();

// Forks a worker that runs serve(in, out) on its ends of the two pipes and then exits
// with status 0 (or as serve ends it). From then on SIGHUP, SIGINT, SIGQUIT and
// SIGTERM to the parent go on to every worker, and the parent waits for them before
// the signal ends it. Nothing when the system cannot make one.
std::optional<WorkerProcess> start_worker(const std::function<void(int in, int out)>& serve);

// Closes the pipes to worker and waits for it to end: its exit status, or 128 and the
// number of the signal that ended it.
int wait_for_worker(const WorkerProcess& worker);

// Waits until one of descriptors can be read (or has reached its end): its position
// in descriptors; -1 on an error.
int wait_for_readable(const std::vector<int>& descriptors);

// Transfers of exactly size bytes over a pipe; false on an error or the end.
bool write_exactly(int fd, const void* data, std::size_t size);
bool read_exactly(int fd, void* data, std::size_t size);

// Sets the environment variable name to value unless it is set already.
void set_environment_default(const char* name, const std::string& value);

// True when the standard error is a terminal.
bool is_terminal_error_stream();

// The folder separator that marks an -outfile value as a folder target.
constexpr char kFolderSeparator = '/';
