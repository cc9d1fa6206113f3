// The PNG sequence: one file per frame written, named by its frame number.
#pragma once

#include "record/frame_output.h"
#include "record/record_options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The output of --out DIR, or null when the command line asks for none.
std::unique_ptr<FrameOutput> makePngOutput(const RecordOptions& options);

// "frame_00012.png" for frame 12.
std::string pngFrameName(int frame);

// Writes width x height packed red, green, blue pixels as folder/frame_NNNNN.png through
// libpng. The file appears under that name only when complete and on disk; a failed write
// leaves nothing behind. Answers an error line, empty on success.
std::string writePngFrame(const std::string& folder, int frame,
                          const std::vector<std::uint8_t>& rgb, int width, int height);
