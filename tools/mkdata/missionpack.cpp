// The mission pack <program>/lemsa.nls from content/lemsa.txt.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mkdata.h"
#include "pack_convert.h"

namespace mkdata {

void WriteMissionPack(const std::filesystem::path& programDir, const std::filesystem::path& contentDir) {
  const std::filesystem::path source = contentDir / "lemsa.txt";
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the mission pack source " + source.string());
  const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  CheckPackAims(utf8, source.string());
  const std::string pack = ConvertPackText(utf8, source.string());
  const std::filesystem::path target = programDir / "lemsa.nls";
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(pack.data(), static_cast<std::streamsize>(pack.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

}  // namespace mkdata
