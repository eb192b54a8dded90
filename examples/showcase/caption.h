// Text drawn with glBitmap, in a small font of capitals.
#pragma once

#include <string_view>

namespace showcase {

// Draws at the raster position and moves it on. Each dot of the font becomes a square of `scale` pixels, at most 4.
void DrawCaption(std::string_view text, int scale);

}  // namespace showcase
