// What the table of squares shows beyond the stored values: a counted square whose
// volumes could not be computed says so in its "本方格计算" cell, on screen and in the
// export, instead of "是" beside volumes of 0.
#pragma once

class TKDMDBDataSource;

inline constexpr const char* UncomputedText = "未计算";

void MarkUncomputedSquares(TKDMDBDataSource& source);
