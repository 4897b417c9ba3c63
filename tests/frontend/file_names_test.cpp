#include "frontend/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtensionCase {
  const char* path;
  const char* stem;  // what comes before the extension
};

TEST(NameExtensionPoint, LastDotOfTheFileNameOnly) {
  const ExtensionCase cases[] = {
      {"photo.jpg", "photo"},
      {"dir/photo.tar.jpg", "dir/photo.tar"},
      {"pic.dir/photo", "pic.dir/photo"},  // a folder's '.' is no extension
      {"./scan", "./scan"},
      {"../scan", "../scan"},
      {"2023.06/IMG_0001", "2023.06/IMG_0001"},
      {".profile", ".profile"},  // a leading '.' only hides the name
      {"dir/.profile", "dir/.profile"},
      {"dir/.hidden.jpg", "dir/.hidden"},
      {"..jpg", "."},
      {"name.", "name"},
      {"out.d/", "out.d/"},
      {"x\\y.z", "x\\y"},  // a backslash is a name character
      {"", ""},
  };
  for (const ExtensionCase& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(path.substr(0, name_extension_point(path)), c.stem) << path;
  }
}

}  // namespace
