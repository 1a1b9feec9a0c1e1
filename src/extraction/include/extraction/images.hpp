// Copies the images a PDF embeds into a new folder, each image object once.
#pragma once

#include <string>

namespace extraction {

struct image_extraction {
    int count = 0;       // images saved
    std::string folder;  // the image folder's path (named also when it was removed again)
    int skipped = 0;     // distinct image objects below min_px in width or height
};

// Creates "{safe}_resimler" (or "... (k)") under out_dir and writes "sayfa{p}_{nnn}.{ext}".
// Throws on a folder or file that cannot be made, or a PDF that cannot be read.
image_extraction extract_images(const std::string& path, const std::string& out_dir,
                                const std::string& base_name, int min_px = 32);

}  // namespace extraction
