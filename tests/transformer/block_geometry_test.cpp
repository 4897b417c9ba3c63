#include "transformer/engine/block_geometry.h"

#include <gtest/gtest.h>

namespace {

// The workspaces are rounded up to whole sampling groups, as the library sizes the
// arrays it reads the coefficients into.
TEST(BlockGeometry, PaddedBlocksCoverWholeSamplingGroups) {
  struct Case {
    JDIMENSION pixels;
    int factor;
    JDIMENSION imcu;
    JDIMENSION blocks;
  };
  constexpr Case kCases[] = {
      {1, 1, 8, 1},     {8, 1, 8, 1},     {9, 1, 8, 2},    {17, 2, 16, 4},
      {16, 2, 16, 2},   {227, 1, 16, 15}, {227, 2, 16, 30}, {0, 2, 16, 0},
      {65500, 2, 16, 8188},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(padded_blocks(c.pixels, c.factor, c.imcu), c.blocks)
        << c.pixels << " pixels, factor " << c.factor << ", iMCU " << c.imcu;
}

}  // namespace
