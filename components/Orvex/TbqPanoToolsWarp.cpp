/*
 * Answers every warp request with an exception whose message names libpano13.so.3, leaving the
 * target image and the progress object untouched.
 */
#include "TbqPanoToolsWarp.h"

#include "TvkException.h"

void WarpImageWithPanoTools(const TvkMemBitmap &, TvkMemBitmap &,
                            const TvkWarpImageParams &,
                            const TvkWarpImageParams &, bool,
                            TvkMultiLevelProgress *,
                            const TbqPanoramaToolsWarpOptions &) {
  throw TvkException(
      wxT("一个错误发生在全景图工具 "
          "(libpano13.so.3):\n\n此版本尚未接通全景图工具的扭曲"));
}
