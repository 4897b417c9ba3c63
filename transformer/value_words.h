// Value words that more than one transformer build accepts as they stand.
#pragma once

#include "frontend/keyword_table.h"
#include "transformer/metadata/marker_copy.h"
#include "transformer/engine/transform.h"

namespace transformer {

constexpr int choice_of(MarkerCopyMode mode) { return static_cast<int>(mode); }
constexpr int choice_of(TransformKind kind) { return static_cast<int>(kind); }

// -copy with no suffix of its own.
inline constexpr ValueWord kPlainCopyWords[] = {
    {"none", 1, choice_of(MarkerCopyMode::None)},
    {"comments", 1, choice_of(MarkerCopyMode::Comments)},
    {"all", 1, choice_of(MarkerCopyMode::All)},
};

inline constexpr ValueWord kFlipWords[] = {
    {"horizontal", 1, choice_of(TransformKind::FlipHorizontal), "_FHor.jpg"},
    {"vertical", 1, choice_of(TransformKind::FlipVertical), "_FVert.jpg"},
};

// Each minimum is the word's full length: only these four spellings are angles.
inline constexpr ValueWord kRotateWords[] = {
    {"90", 2, choice_of(TransformKind::Rotate90), "_r090.jpg"},
    {"090", 3, choice_of(TransformKind::Rotate90), "_r090.jpg"},
    {"180", 3, choice_of(TransformKind::Rotate180), "_r180.jpg"},
    {"270", 3, choice_of(TransformKind::Rotate270), "_r270.jpg"},
};

}  // namespace transformer
