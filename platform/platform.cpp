// POSIX layer: single keys from a terminal or a pipe, wildcard expansion, file
// identity, the folder access test, pending outputs and anonymous temporary files.
#include "platform/platform.h"
#include "platform/whole_transfers.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

// ---------------------------------------------------------------------------
// Keys

namespace {

// The bytes of one key's escape sequence arrive in one burst; nobody types
// Escape and then '[' this fast, so a pause this long ends the sequence.
constexpr int kSequenceWaitMs = 100;

constexpr int kEscape = 27;
constexpr int kEndOfInput = -1;

struct TwoCodes {
  int first;  // 0 or 224
  int scan;
};

constexpr TwoCodes with_224(int scan) { return {224, scan}; }
constexpr TwoCodes with_0(int scan) { return {0, scan}; }

// Final letters of CSI (ESC [) and SS3 (ESC O) sequences; modifiers in the
// parameters do not change the key. Lower-case ones are rxvt's shifted and
// control arrows.
struct LetterKey {
  char final;
  TwoCodes codes;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', with_224(72)},  // Up
    {'B', with_224(80)},  // Down
    {'C', with_224(77)},  // Right
    {'D', with_224(75)},  // Left
    {'H', with_224(71)},  // Home
    {'F', with_224(79)},  // End
    {'a', with_224(72)},  {'b', with_224(80)}, {'c', with_224(77)}, {'d', with_224(75)},
    {'P', with_0(59)},    // F1
    {'Q', with_0(60)},    // F2
    {'R', with_0(61)},    // F3
    {'S', with_0(62)},    // F4
    {'Z', with_0(15)},    // Shift+Tab
};

// CSI number ~ (vt220 style; '$', '^' and '@' are rxvt's modified forms).
struct NumberKey {
  int number;
  TwoCodes codes;
};
constexpr NumberKey kNumberKeys[] = {
    {1, with_224(71)},    // Home
    {2, with_224(82)},    // Insert
    {3, with_224(83)},    // Delete
    {4, with_224(79)},    // End
    {5, with_224(73)},    // Page Up
    {6, with_224(81)},    // Page Down
    {7, with_224(71)},    // Home (rxvt)
    {8, with_224(79)},    // End (rxvt)
    {11, with_0(59)},     // F1 to F5
    {12, with_0(60)},     {13, with_0(61)},  {14, with_0(62)}, {15, with_0(63)},
    {17, with_0(64)},     // F6 to F10
    {18, with_0(65)},     {19, with_0(66)},  {20, with_0(67)}, {21, with_0(68)},
    {23, with_224(133)},  // F11
    {24, with_224(134)},  // F12
};

std::optional<TwoCodes> letter_key(int final) {
  for (const LetterKey& key : kLetterKeys) {
    if (key.final == final) return key.codes;
  }
  return std::nullopt;
}

std::optional<TwoCodes> number_key(int number) {
  for (const NumberKey& key : kNumberKeys) {
    if (key.number == number) return key.codes;
  }
  return std::nullopt;
}

// Codes already decided that later calls hand out: the scan code of a two-code
// key, the further bytes of a multi-byte character.
std::deque<int> queued_codes;
// A byte read while looking for the end of a sequence that begins the next key.
int pushed_back_byte = kEndOfInput;

int read_byte() {
  if (pushed_back_byte != kEndOfInput) {
    int byte = pushed_back_byte;
    pushed_back_byte = kEndOfInput;
    return byte;
  }
  unsigned char byte;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return kEndOfInput;
  }
}

// The next byte when one arrives within the sequence wait, else -1.
int read_byte_soon() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&input, 1, kSequenceWaitMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 ? read_byte() : kEndOfInput;
}

// ---- raw mode, restored after each read and when the program dies in between

termios saved_mode;
volatile sig_atomic_t raw_mode_on = 0;

constexpr int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGFPE,
                                 SIGSEGV, SIGBUS,  SIGPIPE, SIGALRM, SIGTERM};
constexpr std::size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction previous_actions[kFatalSignalCount];

void restore_saved_mode() {
  if (raw_mode_on) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    raw_mode_on = 0;
  }
}

// Puts the terminal back, then lets the signal do what it did before.
void restore_and_raise(int signal_number) {
  int saved_errno = errno;
  restore_saved_mode();
  for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
    if (kFatalSignals[i] == signal_number) ::sigaction(signal_number, &previous_actions[i], nullptr);
  }
  ::raise(signal_number);
  errno = saved_errno;
}

class RawMode {
 public:
  RawMode() {
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    static bool exit_hook_registered = false;
    if (!exit_hook_registered) exit_hook_registered = std::atexit(restore_saved_mode) == 0;
    install_signal_handlers();
    termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Enter arrives as 13, Ctrl+S and Ctrl+Q as keys.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_mode_on = 1;
    // TCSANOW: keys typed ahead must stay in the queue.
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      raw_mode_on = 0;
      remove_signal_handlers();
      return;
    }
    active_ = true;
  }
  ~RawMode() {
    if (!active_) return;
    restore_saved_mode();
    remove_signal_handlers();
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

 private:
  void install_signal_handlers() {
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
      ::sigaction(kFatalSignals[i], nullptr, &previous_actions[i]);
      if (previous_actions[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = restore_and_raise;
      sigemptyset(&action.sa_mask);
      ::sigaction(kFatalSignals[i], &action, nullptr);
    }
  }
  void remove_signal_handlers() {
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
      ::sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
    }
  }

  bool active_ = false;
};

// The echo goes to the terminal itself, never into redirected output.
void echo(const unsigned char* bytes, std::size_t count) {
  if (::write(STDIN_FILENO, bytes, count) >= 0 || errno != EBADF) return;
  // Standard input opened for reading only: reach the same terminal by name.
  if (const char* name = ::ttyname(STDIN_FILENO)) {
    int terminal = ::open(name, O_WRONLY | O_NOCTTY);
    if (terminal < 0) return;
    if (::write(terminal, bytes, count) < 0) {
      // Nothing to do: the key counts even if it could not be shown.
    }
    ::close(terminal);
  }
}

int utf8_continuation_count(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// A key that has a character: echoed whole, handed out one byte per call.
int character_key(int byte) {
  if (byte >= 0x20 && byte < 0x7F) {
    unsigned char shown = static_cast<unsigned char>(byte);
    echo(&shown, 1);
    return byte;
  }
  int expected = utf8_continuation_count(byte);
  if (expected == 0) return byte;  // a control key: nothing to show
  unsigned char shown[4] = {static_cast<unsigned char>(byte)};
  std::size_t length = 1;
  for (; expected > 0; --expected) {
    int next = read_byte_soon();
    if (next < 0x80 || next > 0xBF) {
      if (next != kEndOfInput) pushed_back_byte = next;
      break;
    }
    shown[length++] = static_cast<unsigned char>(next);
    queued_codes.push_back(next);
  }
  echo(shown, length);
  return byte;
}

// ESC [ ... final. The whole sequence is consumed even when it names no key we
// know, so that its letters never count as keys.
std::optional<TwoCodes> read_csi_sequence() {
  int byte = read_byte_soon();
  if (byte == '[') {  // Linux console: ESC [ [ A to E are F1 to F5
    int letter = read_byte_soon();
    if (letter >= 'A' && letter <= 'E') return with_0(59 + letter - 'A');
    if (letter != kEndOfInput && (letter < 0x20 || letter > 0x7E)) pushed_back_byte = letter;
    return std::nullopt;
  }
  int number = 0;
  bool in_first_parameter = true;
  for (;; byte = read_byte_soon()) {
    if (byte == kEndOfInput) return std::nullopt;
    if (byte >= '0' && byte <= '9') {
      if (in_first_parameter) number = std::min(number * 10 + (byte - '0'), 1000);
    } else if (byte >= 0x20 && byte <= 0x3F) {
      in_first_parameter = false;  // ';' before a modifier, or a private marker
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (byte == '~' || byte == '$' || byte == '^' || byte == '@') return number_key(number);
      return letter_key(byte);
    } else {
      pushed_back_byte = byte;  // not part of a sequence: the next key starts here
      return std::nullopt;
    }
  }
}

// ESC O [modifier] final.
std::optional<TwoCodes> read_ss3_sequence() {
  for (;;) {
    int byte = read_byte_soon();
    if (byte == kEndOfInput) return std::nullopt;
    if ((byte >= '0' && byte <= '9') || byte == ';') continue;
    if (byte >= 0x40 && byte <= 0x7E) return letter_key(byte);
    if (byte < 0x20 || byte > 0x7E) pushed_back_byte = byte;
    return std::nullopt;
  }
}

// A key without a character gives its first code now and its scan code on the
// next call. A sequence we cannot name, or Alt with a key, counts as Escape.
int two_code_key(std::optional<TwoCodes> codes) {
  if (!codes) return kEscape;
  queued_codes.push_back(codes->scan);
  return codes->first;
}

int read_terminal_key() {
  int byte = read_byte();
  if (byte != kEscape) return byte == kEndOfInput ? kEndOfInput : character_key(byte);
  int next = read_byte_soon();
  if (next == '[') return two_code_key(read_csi_sequence());
  if (next == 'O') return two_code_key(read_ss3_sequence());
  if (next == kEscape) pushed_back_byte = next;  // Escape pressed twice
  return kEscape;
}

}  // namespace

int read_key() {
  if (!queued_codes.empty()) {
    int code = queued_codes.front();
    queued_codes.pop_front();
    return code;
  }
  if (::isatty(STDIN_FILENO)) {
    RawMode raw;
    if (raw.active()) return read_terminal_key();
  }
  return read_byte();
}

// ---------------------------------------------------------------------------
// Wildcards

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// '*' is any run of characters, '?' one character, letters A to Z in any case.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}


// The entries of the argument's folder that its last component matches, each
// with the folder part in front, in case-insensitive order; none when that
// component holds no wildcard. The folder part is taken literally.
std::vector<std::string> matching_entries(const std::string& argument) {
  std::size_t name_start = argument.rfind(kFolderSeparator);
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::string folder = argument.substr(0, name_start);
  std::string pattern = argument.substr(name_start);
  std::vector<std::string> matches;
  if (!has_wildcard(pattern)) return matches;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return matches;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (wildcard_match(pattern, name)) matches.push_back(folder + name);
  }
  ::closedir(dir);
  std::sort(matches.begin(), matches.end(), in_wildcard_order);
  return matches;
}

// A program started with a standard stream closed would hand that number to the
// next file it opens: a key read would then eat the input file, and messages
// would land in the output. Such a stream reads as empty instead.
void keep_standard_streams_open() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open, so open() takes exactly this one.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

bool in_wildcard_order(const std::string& a, const std::string& b) {
  auto folded_less = [](char x, char y) {
    return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded_less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded_less)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) {
                                        return static_cast<unsigned char>(x) <
                                               static_cast<unsigned char>(y);
                                      });
}

std::vector<std::string> expand_wildcards(int argc, char** argv) {
  std::vector<std::string> expanded;
  if (argc > 0) expanded.emplace_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    // A name the shell expanded already, or a file whose name holds '*' or '?', is
    // taken as it stands: expanding it again would add files nobody named.
    struct stat info {};
    if (::lstat(argv[i], &info) == 0) {
      expanded.emplace_back(argv[i]);
      continue;
    }
    std::vector<std::string> matches = matching_entries(argv[i]);
    if (matches.empty()) {
      expanded.emplace_back(argv[i]);
    } else {
      expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
  }
  return expanded;
}

ArgumentList::ArgumentList(int argc, char** argv) {
  keep_standard_streams_open();
  strings_ = expand_wildcards(argc, argv);
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

// ---------------------------------------------------------------------------
// Files

bool is_same_file(const std::string& input_path, const std::string& output_path) {
  int saved_errno = errno;  // a question, not a failure: callers report errno of their own calls
  struct stat in {}, out {};
  bool same = ::stat(input_path.c_str(), &in) == 0 && ::stat(output_path.c_str(), &out) == 0 &&
              in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  errno = saved_errno;
  return same;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  int saved_errno = errno;
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  errno = saved_errno;
  if (!exists) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::FILE* open_file(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

bool is_standard_input(std::FILE* file) {
  struct stat opened {}, standard {};
  return ::fstat(::fileno(file), &opened) == 0 && ::fstat(STDIN_FILENO, &standard) == 0 &&
         opened.st_dev == standard.st_dev && opened.st_ino == standard.st_ino;
}

bool folder_is_writable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::size_t read_at_most(std::FILE* file, std::uint64_t offset, unsigned char* buffer,
                         std::size_t count) {
  int fd = ::fileno(file);
  return transfer_whole(count, [&](std::size_t done, std::size_t left) {
    return ::pread(fd, buffer + done, left, static_cast<off_t>(offset + done));
  });
}

std::optional<std::uint64_t> regular_file_size(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

void write_to_error_stream(const std::string& text) {
  std::fflush(stderr);
  transfer_whole(text.size(), [&](std::size_t done, std::size_t left) {
    return ::write(STDERR_FILENO, text.data() + done, left);
  });
}

int permission_bits(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int>(info.st_mode & 0777);
}

std::uint64_t physical_memory_bytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// ---------------------------------------------------------------------------
// Outputs: complete or absent

namespace {

// A terminal, /dev/null, a pipe or a socket takes a stream; it holds no file.
bool is_stream_end(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

}  // namespace

bool output_exists(const std::string& path) {
  int saved_errno = errno;
  struct stat info {};
  bool exists = ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
                !is_stream_end(info.st_mode);
  if (exists && S_ISLNK(info.st_mode)) {
    // Followed only to tell what it names; a dangling link is a file to protect.
    struct stat target {};
    exists = ::stat(path.c_str(), &target) != 0 ||
             !(S_ISDIR(target.st_mode) || is_stream_end(target.st_mode));
  }
  errno = saved_errno;
  return exists;
}

std::optional<OutputTarget> examine_output(const std::string& path, bool protected_too) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return OutputTarget{false, -1};  // a missing folder fails at creation
    return std::nullopt;
  }
  if (S_ISREG(info.st_mode)) {
    // A file its owner protected from writing stays protected: a rename could
    // replace it, but an open for writing would have been refused.
    if (!protected_too && ::access(path.c_str(), W_OK) != 0) return std::nullopt;
    return OutputTarget{false, static_cast<int>(info.st_mode & 0777)};
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  if (!S_ISLNK(info.st_mode)) return OutputTarget{true, -1};
  // Through a link only what cannot be a planted redirection of a file is written to:
  // /dev/stdout, /dev/null, a named pipe.
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return OutputTarget{false, -1};  // dangling
  if (S_ISDIR(target.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  return OutputTarget{S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode), -1};
}

std::string unique_name_tail(unsigned attempt) {
  return std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

namespace {

// Signals whose default action ends the program: each would leave a pending file.
constexpr int kTerminationSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                       SIGXFSZ, SIGXCPU, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr std::size_t kTerminationSignalCount =
    sizeof kTerminationSignals / sizeof kTerminationSignals[0];
struct sigaction actions_before_guard[kTerminationSignalCount];

// The names a signal handler may have to remove, prepared before the files exist,
// so that the handler only reads fixed memory and calls unlink. A slot is filled
// and emptied with the termination signals blocked. A forked child inherits the
// slots but never removes its parent's files.
struct PendingSlot {
  volatile sig_atomic_t in_use;
  pid_t owner;
  char path[PATH_MAX];
};
constexpr std::size_t kPendingSlotCount = 8;
PendingSlot pending_slots[kPendingSlotCount];

void remove_pending_files() {
  pid_t self = ::getpid();
  for (PendingSlot& slot : pending_slots) {
    if (slot.in_use == 0 || slot.owner != self) continue;
    ::unlink(slot.path);
    slot.in_use = 0;
  }
}

// Removes the pending files and puts the terminal back, then lets the signal do
// what it did before.
void remove_pending_and_raise(int signal_number) {
  int saved_errno = errno;
  remove_pending_files();
  restore_saved_mode();
  for (std::size_t i = 0; i < kTerminationSignalCount; ++i) {
    if (kTerminationSignals[i] == signal_number)
      ::sigaction(signal_number, &actions_before_guard[i], nullptr);
  }
  ::raise(signal_number);
  errno = saved_errno;
}

sigset_t termination_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kTerminationSignals) sigaddset(&set, signal_number);
  return set;
}

// Installed once, before the first pending file: an ignored signal stays ignored.
void guard_pending_files() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  std::atexit(remove_pending_files);
  for (std::size_t i = 0; i < kTerminationSignalCount; ++i) {
    struct sigaction& before = actions_before_guard[i];
    ::sigaction(kTerminationSignals[i], nullptr, &before);
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_raise;
    action.sa_mask = termination_signal_set();  // one clean-up at a time
    ::sigaction(kTerminationSignals[i], &action, nullptr);
  }
}

class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked() {
    sigset_t set = termination_signal_set();
    ::sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~TerminationSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

PendingSlot* free_pending_slot() {
  for (PendingSlot& slot : pending_slots) {
    if (slot.in_use == 0) return &slot;
  }
  return nullptr;
}

void release_pending_slot(const std::string& path) {
  for (PendingSlot& slot : pending_slots) {
    if (slot.in_use != 0 && path == slot.path) slot.in_use = 0;
  }
}

// Forces the folder entry that a rename changed to the disk.
void sync_folder_of(const std::string& path) {
  std::size_t separator = path.rfind(kFolderSeparator);
  std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the file itself is on the disk already; this only hurries its name
  ::close(fd);
}

}  // namespace

std::FILE* create_pending_file(const std::string& path, int kept_permissions, int new_mode) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  guard_pending_files();
  TerminationSignalsBlocked blocked;
  PendingSlot* slot = free_pending_slot();
  if (slot == nullptr) {
    errno = EMFILE;
    return nullptr;
  }
  mode_t mode = static_cast<mode_t>((kept_permissions < 0 ? new_mode : kept_permissions) & 0777);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  // The umask must not narrow the mode of the file replaced.
  if (kept_permissions >= 0 && ::fchmod(fd, mode) != 0) {
    // A file system without modes (vfat) refuses; the file keeps what it got.
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    int error = errno;
    ::unlink(path.c_str());
    ::close(fd);
    errno = error;
    return nullptr;
  }
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->owner = ::getpid();
  slot->in_use = 1;
  return file;
}

bool close_written_file(std::FILE* file, bool sync_to_disk) {
  errno = 0;
  bool written = std::fflush(file) == 0 && std::ferror(file) == 0 &&
                 (!sync_to_disk || ::fsync(::fileno(file)) == 0);
  int error = errno != 0 ? errno : EIO;  // an earlier failed write leaves only the flag
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) errno = error;
  return written;
}

namespace {

// Gives the pending file path's name unless something has it by now: in one step
// where the file system can, else by a hard link, which fails on a taken name too.
int rename_without_replacing(const char* pending_path, const char* path) {
  if (::renameat2(AT_FDCWD, pending_path, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(pending_path, path) == 0) return ::unlink(pending_path);
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  // A file system with neither: the name is tested once more, as close as it can be.
  struct stat taken {};
  if (::lstat(path, &taken) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(pending_path, path);
}

}  // namespace

bool rename_pending_file(const std::string& pending_path, const std::string& path,
                         bool sync_to_disk, bool replace) {
  int error;
  {
    TerminationSignalsBlocked blocked;
    int renamed = replace ? ::rename(pending_path.c_str(), path.c_str())
                          : rename_without_replacing(pending_path.c_str(), path.c_str());
    if (renamed == 0) {
      release_pending_slot(pending_path);
      if (sync_to_disk) sync_folder_of(path);
      return true;
    }
    error = errno;
  }
  remove_pending_file(pending_path);
  errno = error;
  return false;
}

void remove_pending_file(const std::string& pending_path) {
  int saved_errno = errno;
  TerminationSignalsBlocked blocked;
  ::unlink(pending_path.c_str());
  release_pending_slot(pending_path);
  errno = saved_errno;
}

// ---------------------------------------------------------------------------
// Temporary files for the codec's virtual arrays

const char* temp_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : P_tmpdir;
}

namespace {

int open_anonymous_descriptor(const char* folder) {
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  // A file system or kernel without O_TMPFILE: name the file only for a moment, in
  // which no termination signal may end the program.
  std::string name = std::string(folder) + "/jvirtXXXXXX";
  TerminationSignalsBlocked blocked;
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::FILE* open_anonymous_file(const char* folder) {
  int fd = open_anonymous_descriptor(folder);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool read_at(std::FILE* file, unsigned char* buffer, long file_offset, long byte_count) {
  if (byte_count <= 0) return true;
  int fd = ::fileno(file);
  const auto count = static_cast<std::size_t>(byte_count);
  return transfer_whole(count, [&](std::size_t done, std::size_t left) {
    return ::pread(fd, buffer + done, left, static_cast<off_t>(file_offset + done));
  }) == count;
}

bool write_at(std::FILE* file, unsigned char* buffer, long file_offset, long byte_count) {
  if (byte_count <= 0) return true;
  int fd = ::fileno(file);
  const auto count = static_cast<std::size_t>(byte_count);
  return transfer_whole(count, [&](std::size_t done, std::size_t left) {
    return ::pwrite(fd, buffer + done, left, static_cast<off_t>(file_offset + done));
  }) == count;
}

namespace {

// Each large block starts with its size and how it was obtained, so freeing it needs
// nothing from the caller; the header keeps malloc's alignment for what follows (the
// library aligns its objects inside the block itself).
struct alignas(alignof(std::max_align_t)) LargeBlockHeader {
  std::size_t size;
  bool mapped;
};

constexpr std::size_t kMappedBlock = std::size_t{8} << 20;

// Without this glibc would map every block above its small threshold afresh for each
// file and return it at the file's end; a batch would pay the page faults every time.
void keep_freed_heap_blocks() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlock));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kMappedBlock));
    return true;
  }();
  (void)done;
}

// The address sanitizer watches heap blocks only, so its builds keep every block there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapWholeImageBlocks = false;
#else
constexpr bool kMapWholeImageBlocks = true;
#endif

}  // namespace

void* get_large_block(std::size_t size) {
  keep_freed_heap_blocks();
  if (size > SIZE_MAX - sizeof(LargeBlockHeader)) return nullptr;
  std::size_t total = size + sizeof(LargeBlockHeader);
  void* memory = nullptr;
  bool mapped = kMapWholeImageBlocks && total >= kMappedBlock;
  if (mapped) {
    memory = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    ::madvise(memory, total, MADV_HUGEPAGE);  // advice only: without it the block still works
  } else {
    memory = std::malloc(total);
    if (memory == nullptr) return nullptr;
  }
  auto* header = static_cast<LargeBlockHeader*>(memory);
  header->size = total;
  header->mapped = mapped;
  return header + 1;
}

void free_large_block(void* block) {
  if (block == nullptr) return;
  LargeBlockHeader* header = static_cast<LargeBlockHeader*>(block) - 1;
  if (header->mapped) {
    ::munmap(header, header->size);
  } else {
    std::free(header);
  }
}
