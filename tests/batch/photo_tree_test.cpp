// A photo tree in one command: -recurse walks the folders named on the command line,
// mirrored below -outfile dir/ or beside each photo, -inplace replaces each photo
// keeping what the file had, -keeptime keeps its times. The tree has names with
// spaces, quotes and a leading "-", one camera name in several folders, private and
// read-only photos, a hard-linked, a linked and a damaged photo, a linked folder, a
// hidden folder and a file of another kind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// In place a photo keeps its coding: numbered_photo(i) is progressive for every third i.
std::string in_place_output(int i, std::vector<std::string> switches) {
  if (i % 3 == 0) switches.push_back("-progressive");
  switches.insert(switches.end(), {"-copy", "all", "-outfile", "out.jpg", "in.jpg"});
  return lone_output(kOrvex, switches, "in.jpg", numbered_photo(i), "out.jpg");
}

struct TreePhoto {
  std::string path;  // below Photos/
  int picture;
  mode_t mode;
};

const std::vector<TreePhoto>& tree_photos() {
  static const std::vector<TreePhoto> photos = {
      {"a.JPG", 0, 0644},
      {"Day 1/DSC_0001.jpg", 1, 0600},
      {"Day 1/it's \"here\".jpeg", 2, 0640},
      {"Friends/DSC_0001.jpg", 3, 0444},
      {"Friends/-dash.jpe", 4, 0644},
      {"Friends/deep/DSC_0001.jfif", 5, 0644},
  };
  return photos;
}

void make_tree(const TempDir& dir) {
  for (const char* folder : {"Photos", "Photos/Day 1", "Photos/Friends", "Photos/Friends/deep",
                             "Photos/.hidden", "elsewhere", "mirror"})
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
  ::chmod(dir.file("Photos/Day 1").c_str(), 0750);
  for (const TreePhoto& p : tree_photos()) {
    dir.write("Photos/" + p.path, numbered_photo(p.picture));
    ::chmod(dir.file("Photos/" + p.path).c_str(), p.mode);
  }
  dir.write("Photos/.hidden/h.jpg", numbered_photo(6));
  dir.write("Photos/Friends/notes.txt", "not a photo");
  dir.write("Photos/Friends/damaged.jpg", not_a_jpeg());
  dir.write("elsewhere/e.jpg", numbered_photo(7));
  ::symlink("../elsewhere", dir.file("Photos/linked folder").c_str());
}

RunResult run_tree(const TempDir& dir, std::vector<std::string> args) {
  return run_in(dir, kOrvex, args);
}

TEST(PhotoTree, MirroredBelowAnOutputFolder) {
  TempDir dir;
  make_tree(dir);
  RunResult r = run_tree(dir, {"-keepgoing", "-quiet", "-rotate", "90", "-recurse", "-outfile",
                               "mirror/", "Photos/"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, kOrvex + ": Photos/Friends/damaged.jpg: Not a JPEG file: starts with 0x47 0x49\n" +
                       kOrvex + ": 6 written, 0 skipped, 1 failed\n");
  std::vector<Entry> expected = {folder("mirror"), folder("mirror/Day 1"),
                                 folder("mirror/Friends"), folder("mirror/Friends/deep")};
  for (const TreePhoto& p : tree_photos())
    expected.push_back(file("mirror/" + p.path, turned_by_90(numbered_photo(p.picture))));
  std::vector<Entry> mirror;
  for (const Entry& e : folder_state(dir))
    if (e.name.rfind("mirror", 0) == 0) mirror.push_back(e);
  EXPECT_EQ(mirror, sorted(expected));
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("mirror/Day 1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u) << "a folder made takes its source folder's bits";
  ASSERT_EQ(::stat(dir.file("mirror/Day 1/DSC_0001.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Beside each photo, then again: the second run takes the first one's outputs for
// what they are and writes nothing, and the tree is as it was.
TEST(PhotoTree, BesideEachPhotoAndARerunChangesNothing) {
  TempDir dir;
  make_tree(dir);
  const std::vector<std::string> args = {"-existing", "skip", "-keepgoing", "-quiet", "-rotate",
                                         "90",        "-recurse", "Photos/"};
  RunResult first = run_tree(dir, args);
  EXPECT_EQ(first.status, 2) << first.err;
  for (const TreePhoto& p : tree_photos()) {
    const std::string path = "Photos/" + p.path;
    const std::string output = path.substr(0, path.rfind('.')) + "_r090.jpg";
    EXPECT_TRUE(dir.read(output) == turned_by_90(numbered_photo(p.picture))) << output;
  }
  std::vector<Entry> after_first = folder_state(dir);
  RunResult second = run_tree(dir, args);
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_TRUE(ends_with(second.err, kOrvex + ": 0 written, 12 skipped, 1 failed\n")) << second.err;
  EXPECT_EQ(folder_state(dir), after_first);
}

TEST(PhotoTree, WithoutRecurseAFolderIsRefusedAsBefore) {
  TempDir dir;
  make_tree(dir);
  RunResult r = run_tree(dir, {"-quiet", "-rotate", "90", "Photos"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kOrvex + ": Photos: can't open: Is a directory\n");
}

// In place each file keeps its mode, owner, extended attributes and, with -keeptime,
// its times; a link stays a link to the new file; a file of two names is left.
TEST(PhotoTree, InPlaceKeepsWhatEachFileHad) {
  TempDir dir;
  make_tree(dir);
  const std::string tagged = dir.file("Photos/Day 1/DSC_0001.jpg");
  ASSERT_EQ(::setxattr(tagged.c_str(), "user.note", "kept", 4, 0), 0);
  const timespec old_times[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tagged.c_str(), old_times, 0), 0);
  dir.write("Photos/Friends/shared.jpg", numbered_photo(8));
  ::link(dir.file("Photos/Friends/shared.jpg").c_str(), dir.file("elsewhere/shared.jpg").c_str());
  dir.write("elsewhere/target.jpg", numbered_photo(9));
  ::symlink("../../elsewhere/target.jpg", dir.file("Photos/Friends/link.jpg").c_str());

  RunResult r = run_tree(dir, {"-inplace", "-keeptime", "-keepgoing", "-quiet", "-rotate", "90",
                               "-recurse", "Photos/"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(contains(r.err, kOrvex + ": Photos/Friends/shared.jpg: has 2 hard links: replacing "
                                       "it would split them, so it is left as it is\n"))
      << r.err;
  EXPECT_TRUE(ends_with(r.err, kOrvex + ": 7 written, 0 unchanged, 0 skipped, 2 failed\n")) << r.err;
  // Before any read of the file moves its access time.
  struct stat info {};
  ASSERT_EQ(::stat(tagged.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, old_times[1].tv_sec);
  EXPECT_EQ(info.st_mtim.tv_nsec, old_times[1].tv_nsec);
  EXPECT_EQ(info.st_atim.tv_sec, old_times[0].tv_sec);
  for (const TreePhoto& p : tree_photos()) {
    SCOPED_TRACE(p.path);
    EXPECT_TRUE(dir.read("Photos/" + p.path) == in_place_output(p.picture, {"-rotate", "90"}));
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("Photos/" + p.path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, p.mode);
    EXPECT_EQ(info.st_uid, ::getuid());
  }
  char note[16] = {};
  EXPECT_EQ(::getxattr(tagged.c_str(), "user.note", note, sizeof note), 4);
  EXPECT_STREQ(note, "kept");
  EXPECT_TRUE(dir.read("Photos/Friends/shared.jpg") == numbered_photo(8));
  ASSERT_EQ(::lstat(dir.file("Photos/Friends/link.jpg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
  EXPECT_TRUE(dir.read("elsewhere/target.jpg") == in_place_output(9, {"-rotate", "90"}));
  EXPECT_TRUE(dir.read("elsewhere/e.jpg") == numbered_photo(7)) << "a linked folder is not walked";
  EXPECT_TRUE(dir.read("Photos/.hidden/h.jpg") == numbered_photo(6));
}

// A file whose new bytes equal its old ones is not written: its name keeps its file,
// time included.
TEST(PhotoTree, AnUnchangedFileKeepsItsInodeAndTime) {
  TempDir dir;
  make_tree(dir);
  const std::vector<std::string> args = {"-inplace", "-keepgoing", "-quiet", "-recurse", "Photos/"};
  run_tree(dir, args);
  const std::string path = dir.file("Photos/a.JPG");
  EXPECT_TRUE(dir.read("Photos/a.JPG") == in_place_output(0, {}));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  RunResult again = run_tree(dir, args);
  EXPECT_TRUE(ends_with(again.err, kOrvex + ": 0 written, 6 unchanged, 0 skipped, 1 failed\n"))
      << again.err;
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(PhotoTree, InPlaceTakesNoOtherOutputName) {
  TempDir dir;
  make_tree(dir);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-inplace", "-outfile", "mirror/", "Photos/a.JPG"},
        std::vector<std::string>{"-tail", "_x.jpg", "-inplace", "Photos/a.JPG"}}) {
    RunResult r = run_tree(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(
        r.err, kOrvex + ": -inplace writes each output over its input: no -outfile or -tail\n"))
        << r.err;
    EXPECT_TRUE(dir.read("Photos/a.JPG") == numbered_photo(0));
  }
}

// SIGTERM in the middle of a tree: each photo is its old file or its new one, and no
// pending file is left.
TEST(PhotoTree, SigtermInTheMiddleLeavesEachPhotoOldOrNew) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("Photos").c_str(), 0755), 0);
  FixtureImage image;
  image.width = 640;
  image.height = 480;
  const std::string old_photo = make_jpeg(image);
  const std::string new_photo = turned_by_90(old_photo);
  constexpr int kPhotos = 120;  // more than any machine turns in the 0.1 s before the signal
  for (int i = 0; i < kPhotos; ++i) dir.write("Photos/p" + std::to_string(i) + ".jpg", old_photo);
  const std::string command = kOrvex + " -inplace -quiet -rotate 90 -recurse Photos/ & "
                                       "sleep 0.1; kill -TERM $!; wait $!";
  RunResult r = run_in(dir, "/bin/sh", {"-c", command});
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  int turned_photos = 0;
  EXPECT_EQ(dir.list(), std::vector<std::string>{"Photos"});
  EXPECT_EQ(folder_state(dir).size(), static_cast<std::size_t>(kPhotos) + 1)
      << "a pending file was left";
  for (int i = 0; i < kPhotos; ++i) {
    const std::string bytes = dir.read("Photos/p" + std::to_string(i) + ".jpg");
    EXPECT_TRUE(bytes == old_photo || bytes == new_photo) << i;
    turned_photos += bytes == new_photo;
  }
  EXPECT_LT(turned_photos, kPhotos) << "the run ended before the signal";
}

// -keeptime in every program: the output's times are the input's.
TEST(PhotoTree, KeepTimeInEveryProgram) {
  const timespec old_times[2] = {{1500000000, 111111111}, {1600000000, 222222222}};
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    dir.write(p.input, p.good());
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(p.input).c_str(), old_times, 0), 0);
    std::vector<std::string> args = p.args(p.input, "out" + p.extension);
    args.insert(args.begin(), "-keeptime");
    RunResult r = run_in(dir, p.path, args);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out" + p.extension).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, old_times[1].tv_sec);
    EXPECT_EQ(info.st_mtim.tv_nsec, old_times[1].tv_nsec);
    EXPECT_EQ(info.st_atim.tv_sec, old_times[0].tv_sec);
  }
}

// pressel's and spoolex's trees take the files they read.
TEST(PhotoTree, EachProgramTakesTheFilesItReads) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("in/sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
  dir.write("in/a.PPM", good_ppm());
  dir.write("in/sub/b.pgm", compressor_test::gray_pgm());
  dir.write("in/sub/c.jpg", good_jpeg());
  RunResult r = run_in(dir, kPressel, {"-quiet", "-recurse", "-outfile", "out/", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_in(dir, kSpoolex, {"-quiet", "-recurse", "-outfile", "out/", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> made;
  for (const Entry& e : folder_state(dir))
    if (e.name.rfind("out/", 0) == 0) made.push_back(e.name);
  EXPECT_EQ(made, (std::vector<std::string>{"out/a.jpg", "out/sub", "out/sub/b.jpg",
                                            "out/sub/c.bmp"}));
}

}  // namespace
}  // namespace safety
