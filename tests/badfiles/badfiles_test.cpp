// Every data file of the program folder in turn missing, empty, cut in half and replaced by
// garbage, against the real program on a private display. A file the program needs stops
// start-up with a message naming it, within the time limit, with status 2 and without a signal; a texture the
// program can do without leaves it running until Esc ends it normally; the coach's chime, which it
// can also do without, is named on standard error and the program runs on. Either way the progress
// file beside it keeps its bytes.
//
// KORVEL_BADFILES_KINDS (e.g. "garbage" or "missing,empty") limits the kinds that run; the
// sanitized build runs only garbage.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "badfiles/end_with_escape.h"
#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

// Optional files are done without in silence; Named ones are done without after a line that names
// the file.
enum class Need { Required, Optional, Named };

struct DataFile {
  const char* path;  // relative to the program folder
  Need need;
};

// The program folder, file by file. Only the land image is needed among the images: any other
// texture may be absent and the object is drawn without it.
const DataFile kFiles[] = {
    {"data/land.lemsa", Need::Required},
    {"data/ground.lemsa", Need::Optional},
    {"data/grass.lemsa", Need::Optional},
    {"data/detail.lemsa", Need::Optional},
    {"data/snow.lemsa", Need::Optional},
    {"data/fog.lemsa", Need::Optional},
    {"data/airport.lemsa", Need::Optional},
    {"data/tarm.lemsa", Need::Optional},
    {"data/check.lemsa", Need::Optional},
    {"data/checkT.lemsa", Need::Optional},
    {"data/check2.lemsa", Need::Optional},
    {"data/sun.lemsa", Need::Optional},
    {"data/ap.lemsa", Need::Optional},
    {"data/console.lemsa", Need::Optional},
    {"data/hc.lemsa", Need::Optional},
    {"data/arrow.lemsa", Need::Optional},
    {"data/map.lemsa", Need::Optional},
    {"data/pointer.lemsa", Need::Optional},
    {"data/Airplane/ap.lemsa", Need::Optional},
    {"data/Airplane/body.mesh", Need::Required},
    {"data/Airplane/glass.mesh", Need::Required},
    {"data/Airplane/el.mesh", Need::Required},
    {"data/Airplane/er.mesh", Need::Required},
    {"data/Airplane/rl.mesh", Need::Required},
    {"data/Airplane/rr.mesh", Need::Required},
    {"data/Airplane/zl.mesh", Need::Required},
    {"data/Airplane/zr.mesh", Need::Required},
    {"data/Sound/Turb.wav", Need::Required},
    {"data/Sound/Air.wav", Need::Required},
    {"data/Sound/Wind.wav", Need::Required},
    {"data/Sound/Kick.wav", Need::Required},
    {"data/Sound/Crush.wav", Need::Required},
    {"data/Sound/Check.wav", Need::Required},
    {"data/Sound/CheckT1.wav", Need::Required},
    {"data/Sound/Win.wav", Need::Required},
    {"data/Sound/Beep.wav", Need::Required},
    {"data/Sound/Chime.wav", Need::Named},
    {"lemsa.nls", Need::Required},
    {"ShaderCompiler/Out/Land.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Land.psh.shader", Need::Required},
    {"ShaderCompiler/Out/LandFar.psh.shader", Need::Required},
    {"ShaderCompiler/Out/Sky.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Sky.psh.shader", Need::Required},
    {"ShaderCompiler/Out/Sprite.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/SpriteT.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Sprite.psh.shader", Need::Required},
    {"ShaderCompiler/Out/Mesh.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Mesh.psh.shader", Need::Required},
    {"ShaderCompiler/Out/MeshShad.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/MeshShad.psh.shader", Need::Required},
    {"ShaderCompiler/Out/Face.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Face.psh.shader", Need::Required},
    {"ShaderCompiler/Out/AP.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/AP.psh.shader", Need::Required},
    {"ShaderCompiler/Out/Light.vsh.shader", Need::Required},
    {"ShaderCompiler/Out/Light.psh.shader", Need::Required},
    {"libQuillon.so", Need::Required},
};

enum class Damage { Missing, Empty, Truncated, Garbage, Unended };
const char* DamageName(Damage d) {
  switch (d) {
    case Damage::Missing:
      return "missing";
    case Damage::Empty:
      return "empty";
    case Damage::Truncated:
      return "truncated";
    case Damage::Garbage:
      return "garbage";
    case Damage::Unended:
      return "unended";
  }
  return "?";
}

bool KindSelected(Damage d) {
  const char* kinds = std::getenv("KORVEL_BADFILES_KINDS");
  if (!kinds || !*kinds) return true;
  std::stringstream list(kinds);
  std::string kind;
  while (std::getline(list, kind, ','))
    if (kind == DamageName(d)) return true;
  return false;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The same garbage on every run (seeded by the file's name), as long as the file (at most 64 KiB).
std::string Garbage(const std::string& name, std::size_t size) {
  std::seed_seq seed(name.begin(), name.end());
  std::mt19937 random(seed);
  std::string bytes(std::max<std::size_t>(64, std::min<std::size_t>(size, 65536)), '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

void Break(const fs::path& file, Damage d) {
  const std::string bytes = ReadAll(file);
  switch (d) {
    case Damage::Missing:
      fs::remove(file);
      break;
    case Damage::Empty:
      WriteAll(file, "");
      break;
    case Damage::Truncated:
      WriteAll(file, bytes.substr(0, bytes.size() / 2));
      break;
    case Damage::Garbage:
      WriteAll(file, Garbage(file.filename().string(), bytes.size()));
      break;
    case Damage::Unended:
      // Every instruction whole, only the end token gone: a cut that no decoding error shows.
      WriteAll(file, bytes.substr(0, bytes.size() >= 4 ? bytes.size() - 4 : 0));
      break;
  }
}

// Lesson 2 of the shipped pack and four bytes the program never looks at.
const std::string kProgress("\x02\x00\x00\x00tail", 8);

struct Case {
  DataFile file;
  Damage damage;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file.path << " " << DamageName(c.damage); }

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.file.path) + "_" + DamageName(info.param.damage);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const DataFile& f : kFiles)
    for (Damage d : {Damage::Missing, Damage::Empty, Damage::Truncated, Damage::Garbage})
      cases.push_back({f, d});
  // A shader program without its end token, for one program of each stage (they share the reader).
  for (const DataFile& f : kFiles)
    if (std::string_view(f.path) == "ShaderCompiler/Out/Land.vsh.shader" ||
        std::string_view(f.path) == "ShaderCompiler/Out/Land.psh.shader")
      cases.push_back({f, Damage::Unended});
  return cases;
}

class BadFile : public testing::TestWithParam<Case> {};

TEST_P(BadFile, NamesTheFileOrRunsOnWithoutIt) {
  const Case& c = GetParam();
  if (!KindSelected(c.damage)) GTEST_SKIP() << DamageName(c.damage) << " files are not run in this build";
  ProgramRun run;
  const fs::path file = run.Folder() / c.file.path;
  ASSERT_TRUE(fs::exists(file)) << "the program folder has no " << c.file.path;
  Break(file, c.damage);
  WriteAll(run.Folder() / "ps.cfg", kProgress);
  run.Start();

  if (c.file.need == Need::Required) {
    const int status = run.WaitForExit(120);
    ASSERT_NE(status, -1) << "still running after 120 s: " << run.Stderr();
    EXPECT_LT(status, 128) << "ended by signal " << status - 128 << ": " << run.Stderr();
    // A start-up that stops is a failure to whoever started the program, not a normal end.
    EXPECT_EQ(status, 2) << run.Stderr();
    EXPECT_NE(run.Stderr().find(file.string()), std::string::npos)
        << "the message does not name " << file << ":\n"
        << run.Stderr();
  } else {
    ASSERT_TRUE(run.WaitForWindow(120)) << "ended with status " << run.WaitForExit(0) << ": " << run.Stderr();
    ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << "no welcome panel: " << run.LastReport() << run.Stderr();
    const int status = e2e::EndWithEscape(run);
    EXPECT_EQ(status, 0) << run.Stderr();
    if (c.file.need == Need::Named) {
      EXPECT_NE(run.Stderr().find(file.string()), std::string::npos)
          << "the message does not name " << file << ":\n"
          << run.Stderr();
    } else {
      EXPECT_EQ(run.Stderr(), "");
    }
  }
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), kProgress);
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, BadFile, testing::ValuesIn(AllCases()), CaseName);

// The table is the whole program folder: a file added to the folder must get its row.
TEST(BadFileTable, ListsEveryFileOfTheProgramFolder) {
  std::set<std::string> listed, shipped;
  for (const DataFile& f : kFiles) listed.insert(f.path);
  for (const auto& entry : fs::recursive_directory_iterator(KORVEL_PROGRAM_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), KORVEL_PROGRAM_DIR).string();
    if (rel == "Korvel" || rel == "ps.cfg") continue;
    shipped.insert(rel);
  }
  EXPECT_EQ(listed, shipped);
}

}  // namespace
