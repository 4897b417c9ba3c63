// Everything that depends on the operating system: key input, wildcard expansion,
// file identity, the folder access test and the codec's temporary files. A port
// swaps this module only.
#pragma once

#include <cstdio>
#include <memory>
#include <cstddef>
#include <string>
#include <vector>

// Reads one key from standard input: its code, or the two-code form (0 or 224,
// then the scan code on the next call) for cursor and function keys; -1 at end
// of input or on a read error. A terminal is put in raw mode only for the read,
// and a key with a character is echoed to it.
int read_key();

// Replaces every argument after argv[0] whose last path component holds '*' or
// '?' with its matches (case-insensitive, sorted without regard to case); an
// argument matching nothing stays as typed.
std::vector<std::string> expand_wildcards(int argc, char** argv);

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

// An open stream, closed when its owner goes.
struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// fopen, except that a folder is refused with errno EISDIR, as the desktop
// console refuses it, instead of opening for reading as an empty file.
std::FILE* open_file(const std::string& path, const char* mode);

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

// The folder separator that marks an -outfile value as a folder target.
constexpr char kFolderSeparator = '/';
