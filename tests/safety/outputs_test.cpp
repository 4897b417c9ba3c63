// Outputs are complete or absent, in all six programs: a damaged input, a fatal error,
// a "no", a write-only file, a FIFO or a symbolic link at the output's name, a device
// as the output, and two runs writing one name at once. Each case shows every entry
// the folder holds afterwards with its bytes, the message and the status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// What a case knows when it says what the folder holds afterwards.
struct Outcome {
  const Program& program;
  std::string input;    // its bytes
  std::string output;   // its name
  std::string written;  // what the program writes from its good input
};

// After the name and the separator, a space.
const std::string kPrompt = "  already exists, overwrite it? [y/n/a/e] ";

struct OutputCase {
  const char* name;
  bool asking_programs_only;
  void (*prepare)(const TempDir& dir, const std::string& output);
  bool damaged_input;
  std::string answers;
  int status;
  bool asked;
  std::vector<Entry> (*after)(const Outcome& o);
};

void nothing(const TempDir&, const std::string&) {}

// Reads the FIFO at path to its end, as the other end of a pipeline would.
void drain(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  char buffer[4096];
  while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
  }
  if (fd >= 0) ::close(fd);
}
void earlier_file(const TempDir& dir, const std::string& out) { dir.write(out, kOld); }

const OutputCase kCases[] = {
    {"ADamagedInputLeavesNoOutput", false, nothing, true, "", 1, false,
     [](const Outcome& o) { return std::vector<Entry>{file(o.program.input, o.input)}; }},
    {"ADamagedInputLeavesTheEarlierFileAsItWas", false, earlier_file, true, "y", 1, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), file(o.output, kOld)});
     }},
    {"AWholeOutputReplacesTheEarlierFile", false, earlier_file, false, "y", 0, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), file(o.output, o.written)});
     }},
    {"NoAtThePromptKeepsTheEarlierFile", true, earlier_file, false, "n", 0, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), file(o.output, kOld)});
     }},
    // Opening it for reading, as the existence test did, fails for its owner.
    {"AWriteOnlyFileIsAskedAbout", true,
     [](const TempDir& dir, const std::string& out) {
       dir.write(out, kOld);
       ::chmod(dir.file(out).c_str(), 0200);
     },
     false, "n", 0, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), file(o.output, kOld)});
     }},
    // A FIFO takes a stream: it holds no file to protect, and is written in place
    // without a question.
    {"AFifoIsWrittenWithoutAQuestion", false,
     [](const TempDir& dir, const std::string& out) {
       ::mkfifo(dir.file(out).c_str(), 0644);
       std::thread(drain, dir.file(out)).detach();
     },
     false, "", 0, false,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), fifo(o.output)});
     }},
    // A link planted in a shared folder must not send the output elsewhere.
    {"ALinkIsReplacedNotFollowed", false,
     [](const TempDir& dir, const std::string& out) {
       dir.write("target", kOld);
       ::symlink("target", dir.file(out).c_str());
     },
     false, "y", 0, true,
     [](const Outcome& o) {
       return sorted(
           {file(o.program.input, o.input), file(o.output, o.written), file("target", kOld)});
     }},
    {"ADanglingLinkIsReplacedNotFollowed", false,
     [](const TempDir& dir, const std::string& out) {
       ::symlink("nowhere", dir.file(out).c_str());
     },
     false, "y", 0, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), file(o.output, o.written)});
     }},
    {"ADanglingLinkIsAskedAbout", true,
     [](const TempDir& dir, const std::string& out) {
       ::symlink("nowhere", dir.file(out).c_str());
     },
     false, "n", 0, true,
     [](const Outcome& o) {
       return sorted({file(o.program.input, o.input), link(o.output, "nowhere")});
     }},
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class Outputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Outputs, AreCompleteOrAbsent) {
  const OutputCase& c = GetParam();
  for (const Program& p : programs()) {
    if (c.asking_programs_only && !p.asks) continue;
    SCOPED_TRACE(p.name);
    TempDir dir;
    const std::string out = "out" + p.extension;
    const std::string input = c.damaged_input ? p.damaged() : p.good();
    dir.write(p.input, input);
    c.prepare(dir, out);
    RunResult r = run_in(dir, p.path, p.args(p.input, out), RunOptions().keys(c.answers));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(contains(r.err, out + kPrompt), c.asked && p.asks) << r.err;
    EXPECT_EQ(contains(r.err, p.damage_message), c.damaged_input) << r.err;
    EXPECT_EQ(folder_state(dir), c.after({p, input, out, lone_output(p)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Outputs, ::testing::ValuesIn(kCases), hostile::CaseName());

// A device is no file to replace: it is written as it is (and asked about, being there).
TEST(Outputs, ADeviceIsWrittenInPlace) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    dir.write(p.input, p.good());
    RunResult r = run_in(dir, p.path, p.args(p.input, "/dev/null"), RunOptions().keys("y"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder_state(dir), std::vector<Entry>{file(p.input, p.good())});
  }
}

// Two runs writing the same name at once: each output is renamed into place whole, so
// the name ends with one of the two images, never a mix of both.
TEST(Outputs, TwoRunsWritingOneNameAtOnceLeaveOneWholeFile) {
  FixtureImage image;
  image.width = 1024;
  image.height = 768;
  const std::string first = make_jpeg(image);
  image.quality = 40;
  const std::string second = make_jpeg(image);
  for (const Program& p : programs()) {
    if (p.input != "in.jpg") continue;  // the programs that read JPEG files
    SCOPED_TRACE(p.name);
    const std::string out = "out" + p.extension;
    const std::string whole[] = {
        lone_output(p.path, p.args("a.jpg", out), "a.jpg", first, out),
        lone_output(p.path, p.args("b.jpg", out), "b.jpg", second, out),
    };
    for (int round = 0; round < 3; ++round) {
      TempDir dir;
      dir.write("a.jpg", first);
      dir.write("b.jpg", second);
      RunResult a, b;
      std::thread other([&] { b = run_in(dir, p.path, p.args("b.jpg", out), RunOptions().keys("y")); });
      a = run_in(dir, p.path, p.args("a.jpg", out), RunOptions().keys("y"));
      other.join();
      EXPECT_EQ(a.status, 0) << a.err;
      EXPECT_EQ(b.status, 0) << b.err;
      std::string left = dir.read(out);
      EXPECT_TRUE(left == whole[0] || left == whole[1]) << left.size() << " bytes, a mix";
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.jpg", out}));
    }
  }
}

}  // namespace
}  // namespace safety
