// Value words that more than one transformer build accepts as they stand.
#pragma once

#include "transformer/switch_table.h"

// -copy with no suffix of its own.
inline constexpr ValueWord kPlainCopyWords[] = {
    {"none", 1, static_cast<int>(MarkerCopyMode::None), nullptr},
    {"comments", 1, static_cast<int>(MarkerCopyMode::Comments), nullptr},
    {"all", 1, static_cast<int>(MarkerCopyMode::All), nullptr},
};

inline constexpr ValueWord kFlipWords[] = {
    {"horizontal", 1, static_cast<int>(TransformKind::FlipHorizontal), "_FHor.jpg"},
    {"vertical", 1, static_cast<int>(TransformKind::FlipVertical), "_FVert.jpg"},
};

// Each minimum is the word's full length: only these four spellings are angles.
inline constexpr ValueWord kRotateWords[] = {
    {"90", 2, static_cast<int>(TransformKind::Rotate90), "_r090.jpg"},
    {"090", 3, static_cast<int>(TransformKind::Rotate90), "_r090.jpg"},
    {"180", 3, static_cast<int>(TransformKind::Rotate180), "_r180.jpg"},
    {"270", 3, static_cast<int>(TransformKind::Rotate270), "_r270.jpg"},
};
