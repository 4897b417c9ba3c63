// What the safety tests of the six programs share: the programs as one table with
// the inputs they are given, the bytes a lone run writes, and a folder's state after
// a run, entry by entry, so that a case shows every file left and its bytes.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"

namespace safety {

// What the user had at an output's name before the run.
inline const std::string kOld = "the user's own earlier file, which must survive\n";

inline const std::string& good_jpeg() {
  static const std::string jpeg = [] {
    FixtureImage image;
    image.width = 64;
    image.height = 48;
    return make_jpeg(image);
  }();
  return jpeg;
}

inline const std::string& good_ppm() {
  static const std::string ppm = compressor_test::color_ppm(64, 48);
  return ppm;
}

// Each damaged input ends its program's run with a fatal error after the output
// was begun (the transformers begin it before they read the header, pressel before
// the pixels, spoolex before the decoding).
inline const std::string& not_a_jpeg() {
  static const std::string bytes = "GIF89a" + good_jpeg();
  return bytes;
}
inline const std::string& ppm_cut_in_its_pixels() {
  static const std::string bytes = good_ppm().substr(0, good_ppm().size() / 2);
  return bytes;
}
inline const std::string& jpeg_without_tables() {
  static const std::string bytes = without_segments(good_jpeg(), 0xDB);
  return bytes;
}

// A second picture, so that an output shows which input it came from (the user's own
// a_r090.jpg, say).
inline const std::string& other_jpeg() {
  static const std::string jpeg = [] {
    FixtureImage image;
    image.width = 40;
    image.height = 24;
    image.quality = 50;
    return make_jpeg(image);
  }();
  return jpeg;
}

// Photo number i of a batch: a size of its own, so that no two outputs are alike,
// and every third one progressive.
inline std::string numbered_photo(int i) {
  FixtureImage image;
  image.width = 40 + 8 * i;
  image.height = 24 + 8 * (i % 4);
  image.progressive = i % 3 == 0;
  return make_jpeg(image);
}

// Cut in its scan: the library fills in the rest and warns, and the output is written.
inline const std::string& cut_jpeg() {
  static const std::string bytes = [] {
    hostile::JpegLayout layout{good_jpeg()};
    return layout.cut_at((layout.scan_start() + layout.scan_end()) / 2);
  }();
  return bytes;
}

// One program as these tests drive it on one input of its own: the arguments that
// write input to output, an input it writes whole and one that ends its run after
// the output was begun, with the message it ends with.
struct Program {
  const char* name;
  std::string path;
  std::string input;  // the input's name in the folder
  bool asks;          // before overwriting an existing output
  std::vector<std::string> (*args)(const std::string& input, const std::string& output);
  const std::string& (*good)();
  const std::string& (*damaged)();
  std::string damage_message;  // a whole line of standard error
  std::string extension;       // of its outputs
};

inline const std::vector<Program>& programs() {
  using Args = std::vector<std::string>;
  static const std::vector<Program> all = {
      {"orvex", PROGRAM_ORVEX, "in.jpg", true,
       [](const std::string& in, const std::string& out) {
         return Args{"-outfile", out, in};
       },
       good_jpeg, not_a_jpeg, "Not a JPEG file: starts with 0x47 0x49\n", ".jpg"},
      {"orvelt", PROGRAM_ORVELT, "in.jpg", false,
       [](const std::string& in, const std::string& out) {
         return Args{"-outf", out, in};
       },
       good_jpeg, not_a_jpeg, "Not a JPEG file: starts with 0x47 0x49\n", ".jpg"},
      {"orvane", PROGRAM_ORVANE, "in.jpg", false,
       [](const std::string& in, const std::string& out) {
         return Args{in, out};
       },
       good_jpeg, not_a_jpeg, "Not a JPEG file: starts with 0x47 0x49\n", ".jpg"},
      {"pressel", PROGRAM_PRESSEL, "in.ppm", true,
       [](const std::string& in, const std::string& out) {
         return Args{"-outfile", out, in};
       },
       good_ppm, ppm_cut_in_its_pixels, "Premature end of input file\n", ".jpg"},
      {"presselk", PROGRAM_PRESSELK, "in.ppm", true,
       [](const std::string& in, const std::string& out) {
         return Args{"-outfile", out, in};
       },
       good_ppm, ppm_cut_in_its_pixels, "Premature end of input file\n", ".jpg"},
      {"spoolex", PROGRAM_SPOOLEX, "in.jpg", true,
       [](const std::string& in, const std::string& out) {
         return Args{"-pnm", "-outfile", out, in};
       },
       good_jpeg, jpeg_without_tables, "Quantization table 0x00 was not defined\n", ".ppm"},
  };
  return all;
}

// The bytes program writes from input alone in an empty folder, under args (whose
// input is named input_name and whose output output_name), with or without warnings.
inline std::string lone_output(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input_name, const std::string& input,
                               const std::string& output_name) {
  TempDir dir;
  dir.write(input_name, input);
  RunResult r = run_in(dir, program, args);
  EXPECT_NE(r.status, 1) << "the lone run failed:\n" << r.err;  // 2: it warned
  return dir.read(output_name);
}

// What orvex -rotate 90 writes from jpeg alone.
inline std::string turned_by_90(const std::string& jpeg) {
  return lone_output(PROGRAM_ORVEX, {"-rotate", "90", "-outfile", "out.jpg", "in.jpg"}, "in.jpg",
                     jpeg, "out.jpg");
}

// What the program writes from its good input.
inline std::string lone_output(const Program& p) {
  return lone_output(p.path, p.args(p.input, "out" + p.extension), p.input, p.good(),
                     "out" + p.extension);
}

// An entry of a folder: a file with its bytes, a symbolic link with its target, a
// FIFO or a folder.
struct Entry {
  std::string name;
  char kind;  // 'f', 'l', 'p' or 'd'
  std::string content;
  bool operator==(const Entry& other) const {
    return name == other.name && kind == other.kind && content == other.content;
  }
};

inline Entry file(const std::string& name, const std::string& bytes) { return {name, 'f', bytes}; }
inline Entry link(const std::string& name, const std::string& target) {
  return {name, 'l', target};
}
inline Entry fifo(const std::string& name) { return {name, 'p', ""}; }
inline Entry folder(const std::string& name) { return {name, 'd', ""}; }

inline void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.name << " (" << e.kind << ", ";
  if (e.kind == 'f') {
    *os << e.content.size() << " bytes";
    if (e.content == kOld) *os << ": the earlier file";
  } else {
    *os << e.content;
  }
  *os << ")";
}

// The entries of dir (and of its folders, as "folder/name"), sorted by name.
inline std::vector<Entry> folder_state(const TempDir& dir, const std::string& below = "") {
  std::vector<Entry> entries;
  const std::string prefix = below.empty() ? "" : below + "/";
  std::vector<std::string> names;
  if (DIR* d = ::opendir((below.empty() ? dir.path() : dir.file(below)).c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string relative = prefix + name;
    const std::string path = dir.file(relative);
    struct stat info {};
    ::lstat(path.c_str(), &info);
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      entries.push_back(link(relative, std::string(target, n > 0 ? std::size_t(n) : 0)));
    } else if (S_ISFIFO(info.st_mode)) {
      entries.push_back(fifo(relative));
    } else if (S_ISDIR(info.st_mode)) {
      entries.push_back(folder(relative));
      std::vector<Entry> inside = folder_state(dir, relative);
      entries.insert(entries.end(), inside.begin(), inside.end());
    } else {
      // A file a case made write-only is read all the same, and left as it was.
      bool unreadable = ::access(path.c_str(), R_OK) != 0;
      if (unreadable) ::chmod(path.c_str(), info.st_mode | S_IRUSR);
      entries.push_back(file(relative, read_file(path)));
      if (unreadable) ::chmod(path.c_str(), info.st_mode);
    }
  }
  return entries;
}

inline std::vector<Entry> sorted(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline const std::string kOrvex = PROGRAM_ORVEX;
inline const std::string kOrvelt = PROGRAM_ORVELT;
inline const std::string kOrvane = PROGRAM_ORVANE;
inline const std::string kPressel = PROGRAM_PRESSEL;
inline const std::string kPresselk = PROGRAM_PRESSELK;
inline const std::string kSpoolex = PROGRAM_SPOOLEX;

// One run of a program in a folder prepared for it, and all that it must leave.
struct RunCase {
  const char* name;
  std::string program;
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> args;
  std::string answers;  // standard input: key answers, or the image of /dev/stdin
  int status;
  std::string message;  // a part of standard error
  std::function<std::vector<Entry>()> after;
};

inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Runs c and checks what it promises; returns the run for the checks of a case's own.
inline RunResult expect_run_case(const RunCase& c) {
  TempDir dir;
  c.prepare(dir);
  RunResult r = run_in(dir, c.program, c.args, RunOptions().keys(c.answers));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  EXPECT_FALSE(contains(r.err, "Keycode=")) << "image bytes taken for keys:\n" << r.err;
  EXPECT_EQ(folder_state(dir), c.after());
  return r;
}

}  // namespace safety
