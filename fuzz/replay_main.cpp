// Replays fuzz inputs without libFuzzer: each argument is a file or a folder of files.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Hands the bytes of each file to the linked target, one after another in this one process, so a
// target's static state carries over between inputs and an abort ends the whole replay; the counts
// add up through the recursion to main.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int replay_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 1;
}

int replay(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 0;
  }
  if (!S_ISDIR(info.st_mode)) return replay_file(path);
  int count = 0;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // A folder also lists itself and its parent, and following those would recurse without end.
      // Real subfolders are walked, so a folder holding x and sub/y gives 2.
      if (name != "." && name != "..") count += replay(path + "/" + name);
    }
    ::closedir(dir);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) count += replay(argv[i]);
  std::printf("replayed %d inputs\n", count);
  return 0;
}
