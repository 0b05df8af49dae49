// mkdata writes every data file of the program folder, the same bytes on every run.
#pragma once

#include <filesystem>

namespace mkdata {

// The land image, the other seventeen images and the mouse pointer, under <program>/data.
void WriteLandAndImages(const std::filesystem::path& programDir);
// The eight mesh parts of the aircraft under <program>/data/Airplane.
void WriteMeshes(const std::filesystem::path& programDir);
// The nine sounds under <program>/data/Sound.
void WriteSounds(const std::filesystem::path& programDir);
// The mission pack <program>/lemsa.nls from its UTF-8 source in the content folder.
void WriteMissionPack(const std::filesystem::path& programDir, const std::filesystem::path& contentDir);

}  // namespace mkdata
