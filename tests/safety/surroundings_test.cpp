// Faults of the programs' surroundings: an output device or file system with no
// room, temporary files with no room, an output folder that cannot be written, an
// input that is gone or is a folder, and no standard error stream. Each program ends
// with the right message and status, leaves what it must and keeps every input.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/safety/safety_support.h"
#include "tests/support/surroundings.h"

namespace safety {
namespace {

using namespace surroundings;

const std::string kPause = "--- press any key ---\n";  // orvex's

std::string jpeg_sample(int width, int height) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  return make_jpeg(image);
}
std::string ppm_sample(int width, int height) { return compressor_test::color_ppm(width, height); }

// Switches that choose an output format, and the output's name they go with.
struct Writer {
  std::vector<std::string> switches;
  std::string output;
};

using Args = std::vector<std::string>;

// The statuses of runs that found an output folder a program cannot write in, an
// output file it cannot create, and an input it cannot open: 1 where it ends there,
// 2 where it skips the input.
struct Statuses {
  int folder, file, input;
};

// One program in these surroundings: its batch, how it is told to write it, and
// what it says and does when it cannot.
struct SurroundedProgram {
  const char* name;
  std::string path;
  Args batch;    // the inputs' names; the transformers are given one
  bool several;  // it takes more than one input
  std::string (*sample)(int width, int height);
  std::size_t cut;  // a sample cut to this size ends the run
  // The first is the default; spoolex's BMP writer keeps the image until its
  // finish, its PPM writer writes each row.
  std::vector<Writer> writers;
  Args (*to)(const std::string& target, const Args& inputs);
  std::string tail;   // of a default output's name, after its input's stem; orvane has none
  std::string pause;  // after a refusal that ends the run
  Statuses refused;
  // The whole error stream of a run into a folder it cannot write in, from the
  // refusal's text; null for orvane, which takes no folder.
  std::string (*folder_refused)(const std::string& refusal);
  std::string (*cannot_create)(const std::string& program, const std::string& target,
                               const std::string& reason);
  bool says_why_an_input_cannot_be_opened;
  std::vector<Args> failing;  // runs over a damaged first input that end with status 1
};

Args to_with_outfile(const std::string& target, const Args& inputs) {
  Args args = {"-outfile", target};
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

std::string cannot_open(const std::string& program, const std::string& target,
                        const std::string& reason) {
  return program + ": can't open " + target + "\n   " + reason + "\n";
}

const std::vector<SurroundedProgram>& surrounded_programs() {
  static const std::vector<SurroundedProgram> all = {
      {"orvex",
       kOrvex,
       {"in.jpg"},
       true,
       jpeg_sample,
       2,
       {{{}, "out.jpg"}},
       to_with_outfile,
       "_opt.jpg",
       kPause,
       {1, 1, 1},
       [](const std::string& refusal) { return "\n" + refusal + kPause; },
       cannot_open,
       true,
       {{"-outfile", "out.jpg", "in.jpg"}, {"-rotate", "45", "in.jpg", "x.jpg"}}},
      {"orvelt",
       kOrvelt,
       {"in.jpg"},
       false,
       jpeg_sample,
       2,
       {{{}, "out.jpg"}},
       [](const std::string& target, const Args& inputs) {
         return Args{"-outf", target, inputs.front()};
       },
       "_opt.jpg",
       "",
       {1, 1, 1},
       [](const std::string& refusal) { return "\n" + refusal; },
       cannot_open,
       true,
       {{"-outf", "out.jpg", "in.jpg"}, {"-rotate", "45", "in.jpg", "x.jpg"}}},
      {"orvane",
       kOrvane,
       {"in.jpg"},
       false,
       jpeg_sample,
       2,
       {{{}, "out.jpg"}},
       [](const std::string& target, const Args& inputs) {
         return Args{inputs.front(), target};
       },
       "",
       "",
       {1, 1, 1},
       nullptr,
       // The one build that does not say why.
       [](const std::string& program, const std::string& target, const std::string&) {
         return program + ": can't open " + target + "\n";
       },
       false,
       {{"in.jpg", "out.jpg"}, {"-rotate", "45", "in.jpg", "x.jpg"}}},
      {"pressel",
       kPressel,
       {"a.ppm", "b.ppm"},
       true,
       ppm_sample,
       40,
       {{{}, "a.jpg"}},
       to_with_outfile,
       ".jpg",
       "",
       {1, 2, 1},
       [](const std::string& refusal) { return "a.ppm ...\n" + refusal; },
       [](const std::string& program, const std::string& target, const std::string& reason) {
         return program + ": can't create " + target + "\n   " + reason + "\n";
       },
       true,
       {{"a.ppm"}, {"-quality", "x", "a.ppm"}, {"missing.ppm"}}},
      {"spoolex",
       kSpoolex,
       {"a.jpg", "b.jpg"},
       true,
       jpeg_sample,
       2,
       {{{}, "a.bmp"}, {{"-pnm"}, "a.ppm"}},
       to_with_outfile,
       ".bmp",
       "",
       {2, 2, 2},
       [](const std::string& refusal) {
         const std::string wipe = "\r                \r";  // the percent display's end
         return "\r" + refusal + wipe + "\r" + refusal + wipe;
       },
       // The next input's announcement follows at once.
       [](const std::string& program, const std::string& target, const std::string&) {
         return program + ": can't create " + target + "\n\r";
       },
       true,
       {{"a.jpg"}, {"-scale", "x", "a.jpg"}, {"-map", "missing.map", "a.jpg"}}},
  };
  return all;
}

void write_batch(const TempDir& dir, const SurroundedProgram& p, const std::string& bytes) {
  for (const std::string& input : p.batch) dir.write(input, bytes);
}

Args with_writer(const Writer& writer, Args args) {
  args.insert(args.begin(), writer.switches.begin(), writer.switches.end());
  return args;
}

Args listed(Args names) { return hostile::sorted(std::move(names)); }

// The names of the outputs a program gives the inputs from the first'th on by
// default.
Args default_outputs(const SurroundedProgram& p, const Args& inputs, std::size_t first) {
  Args outputs;
  for (std::size_t i = first; i < inputs.size(); ++i)
    outputs.push_back(inputs[i].substr(0, inputs[i].rfind('.')) + p.tail);
  return outputs;
}

Args plus(Args names, const Args& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// --- no room for the output ---------------------------------------------------------

TEST(Surroundings, AnOutputDeviceWithNoRoomEndsTheRunWithTheWriteError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const SurroundedProgram& p : surrounded_programs()) {
    const std::string input = p.sample(64, 48);
    for (const Writer& writer : p.writers) {
      SCOPED_TRACE(std::string(p.name) + " " + writer.output);
      TempDir dir;
      write_batch(dir, p, input);
      RunResult r =
          run_in(dir, p.path, with_writer(writer, p.to("/dev/full", p.batch)), answering_yes());
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
      EXPECT_EQ(dir.list(), listed(p.batch));
      EXPECT_EQ(dir.read(p.batch.front()), input);
    }
  }
}

TEST(Surroundings, AFullFileSystemEndsTheRunWithTheWriteErrorAndLeavesNoOutput) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    const std::string input = p.sample(256, 256);  // more than the file system's 16 KiB
    const std::string& first = p.batch.front();
    for (const Writer& writer : p.writers) {
      SCOPED_TRACE(std::string(p.name) + " " + writer.output);
      TempDir dir;
      ScratchMount full(dir.file("full"), 0);
      if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
      ASSERT_TRUE(full.fill());
      dir.write(first, input);
      const std::string target = "full/" + writer.output;
      RunResult r =
          run_in(dir, p.path, with_writer(writer, p.to(target, {first})), answering_yes());
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
      EXPECT_EQ(dir.read(first), input);
      EXPECT_EQ(dir.list(), listed({first, "full"}));
      EXPECT_FALSE(dir.exists(target));
    }
  }
}

// Optimized tables (or the BMP writer) keep the whole image: beyond the limit, on disk.
TEST(Surroundings, TemporaryFilesOnAFullFileSystemEndTheRun) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    SCOPED_TRACE(p.name);
    const std::string input = p.sample(256, 256);
    const std::string& first = p.batch.front();
    TempDir dir;
    ScratchMount full(dir.file("full"), 0);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    ASSERT_TRUE(full.fill());
    dir.write(first, input);
    Args args = p.to(p.writers.front().output, {first});
    args.insert(args.begin(), {"-maxmemory", "1"});
    RunResult r =
        run_in(dir, p.path, args, answering_yes().with_env({"TMPDIR=" + dir.file("full")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, kTemporaryWriteError)) << r.err;
    EXPECT_EQ(dir.read(first), input);
    EXPECT_EQ(dir.list(), listed({first, "full"}));
  }
}

// --- an output folder that cannot be written ------------------------------------------

// spoolex tests the folder again for every file; each is skipped and the run reaches
// its end, with status 2 for the inputs it did not write.
TEST(Surroundings, AnUnwritableFolderTargetIsRefusedBeforeAnyOutput) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    if (p.folder_refused == nullptr) continue;
    SCOPED_TRACE(p.name);
    const std::string input = p.sample(64, 48);
    TempDir dir;
    UnwritableFolder ro = make_unwritable_folder(dir);
    if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
    write_batch(dir, p, input);
    RunResult r = run_in(dir, p.path, p.to("ro/", p.batch), answering_yes());
    EXPECT_EQ(r.status, p.refused.folder);
    EXPECT_EQ(r.err,
              p.folder_refused("Cannot access output folder. Err=" + std::to_string(ro.error) +
                               "\nOut= ro/\n   " + ro.error_text + "\n"));
    EXPECT_EQ(dir.list(), listed(plus(p.batch, {"ro"})));
    EXPECT_EQ(dir.read(p.batch.front()), input);
  }
}

// Where the program skips the input, it writes the next.
TEST(Surroundings, AnOutputFileInAnUnwritableFolderCannotBeCreated) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    SCOPED_TRACE(p.name);
    const std::string input = p.sample(64, 48);
    TempDir dir;
    UnwritableFolder ro = make_unwritable_folder(dir);
    if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
    write_batch(dir, p, input);
    const std::string target = "ro/" + p.writers.front().output;
    RunResult r = run_in(dir, p.path, p.to(target, p.batch), answering_yes());
    EXPECT_EQ(r.status, p.refused.file);
    EXPECT_TRUE(contains(r.err, p.cannot_create(p.path, target, ro.error_text))) << r.err;
    Args left = plus(p.batch, {"ro"});
    if (p.refused.file == 2) left = plus(left, default_outputs(p, p.batch, 1));
    EXPECT_EQ(dir.list(), listed(left));
    EXPECT_EQ(dir.read(p.batch.front()), input);
  }
}

// --- inputs that are gone or are folders ------------------------------------------------

// A name that matched when the command line was made but is gone when its turn
// comes, and a folder, which the desktop console cannot open (a folder reads as an
// empty file on POSIX): refused like any input that cannot be opened, alone or
// in a batch, which goes on or ends there by the program's rule.
struct MissingInput {
  const char* what;
  bool folder;
  std::string reason;
};

const MissingInput kMissingInputs[] = {
    {"gone", false, "Path or File Not Found"},
    {"folder", true, " "},  // the console has no text for it
};

// The inputs before the missing one and after it, and what the run leaves.
void expect_missing_input(const SurroundedProgram& p, const MissingInput& m, const Args& before,
                          const std::string& missing, const Args& after) {
  const std::string input = p.sample(64, 48);
  TempDir dir;
  for (const std::string& name : plus(before, after)) dir.write(name, input);
  if (m.folder) {
    ASSERT_EQ(::mkdir(dir.file(missing).c_str(), 0755), 0);
  }
  Args args = plus(plus(before, {missing}), after);
  if (p.tail.empty()) args = p.to("out.jpg", args);
  RunResult r = run_in(dir, p.path, args, answering_yes());
  EXPECT_EQ(r.status, p.refused.input);
  std::string message = p.path + ": can't open " + missing + "\n";
  if (p.says_why_an_input_cannot_be_opened) message += "   " + m.reason + "\n";
  EXPECT_TRUE(contains(r.err, message)) << r.err;
  if (p.refused.input == 1) {
    EXPECT_TRUE(ends_with(r.err, message + p.pause)) << r.err;
  }
  Args left = plus(plus(before, after), default_outputs(p, before, 0));
  if (p.refused.input == 2) left = plus(left, default_outputs(p, after, 0));
  if (m.folder) left.push_back(missing);
  EXPECT_EQ(dir.list(), listed(left));
  for (const std::string& name : plus(before, after)) EXPECT_EQ(dir.read(name), input);
}

TEST(Surroundings, AnInputThatIsGoneOrAFolderIsRefusedAlone) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    for (const MissingInput& m : kMissingInputs) {
      SCOPED_TRACE(std::string(p.name) + ", " + m.what);
      expect_missing_input(p, m, {}, p.batch.front(), {});
    }
  }
}

TEST(Surroundings, AnInputThatIsGoneOrAFolderIsRefusedWhereItStandsInABatch) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    if (!p.several) continue;
    const std::string extension = p.batch.front().substr(p.batch.front().rfind('.'));
    for (const MissingInput& m : kMissingInputs) {
      SCOPED_TRACE(std::string(p.name) + ", " + m.what);
      expect_missing_input(p, m, {"a" + extension}, "b" + extension, {"c" + extension});
    }
  }
}

// --- no standard error ------------------------------------------------------------------

TEST(Surroundings, WithoutStandardErrorTheOutputIsTheSameAndNothingLeaks) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    const std::string input = p.sample(64, 48);
    const std::string& first = p.batch.front();
    for (const Writer& writer : p.writers) {
      const Args args = with_writer(writer, p.to(writer.output, {first}));
      TempDir with;
      with.write(first, input);
      ASSERT_EQ(run_in(with, p.path, args, answering_yes()).status, 0);
      for (const char* closed : kClosedStreams) {
        SCOPED_TRACE(std::string(p.name) + " " + writer.output + " " + closed);
        TempDir without;
        without.write(first, input);
        RunResult r = run_without(closed, without, p.path, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        // A message written to a standard error whose number the output file had
        // taken would be inside the output.
        EXPECT_TRUE(without.read(writer.output) == with.read(writer.output))
            << "the outputs differ";
        EXPECT_EQ(without.read(first), input);
      }
    }
  }
}

TEST(Surroundings, WithoutStandardErrorFailuresStillEndWithStatus1) {
  for (const SurroundedProgram& p : surrounded_programs()) {
    const std::string damaged = p.sample(64, 48).substr(0, p.cut);
    const std::string& first = p.batch.front();
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(std::string(p.name) + " " + closed);
      TempDir dir;
      dir.write(first, damaged);
      for (const Args& args : p.failing) {
        EXPECT_EQ(run_without(closed, dir, p.path, args).status, 1)
            << ::testing::PrintToString(args);
      }
      EXPECT_EQ(dir.read(first), damaged);
      EXPECT_EQ(dir.list(), Args{first});
    }
  }
}

}  // namespace
}  // namespace safety
