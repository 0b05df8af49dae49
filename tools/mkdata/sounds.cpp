// The sounds under <program>/data/Sound, as canonical 44-byte-header wave files.
#include <fstream>
#include <stdexcept>

#include "mkdata.h"
#include "sound_synth.h"

namespace mkdata {

void WriteSounds(const std::filesystem::path& programDir) {
  const std::filesystem::path dir = programDir / "data" / "Sound";
  std::filesystem::create_directories(dir);
  for (const StereoSound& sound : BuildSounds()) {
    const std::vector<uint8_t> bytes = EncodeWav(sound.frames);
    const std::filesystem::path path = dir / (sound.name + ".wav");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace mkdata
