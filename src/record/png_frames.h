// The PNG sequence: one file per frame written, named by its frame number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "frame_00012.png" for frame 12.
std::string pngFrameName(int frame);

// Writes width x height packed red, green, blue pixels as folder/frame_NNNNN.png through
// libpng. The file appears under that name only when complete and on disk; a failed write
// leaves nothing behind. Answers an error line, empty on success.
std::string writePngFrame(const std::string& folder, int frame,
                          const std::vector<std::uint8_t>& rgb, int width, int height);
