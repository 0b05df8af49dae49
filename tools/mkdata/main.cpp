#include <cstdio>
#include <exception>

#include "mkdata.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata <program folder> <content folder>\n");
    return 2;
  }
  try {
    const std::filesystem::path program = argv[1];
    std::filesystem::create_directories(program / "data" / "Airplane");
    std::filesystem::create_directories(program / "data" / "Sound");
    mkdata::WriteLandAndImages(program);
    mkdata::WriteMeshes(program);
    mkdata::WriteSounds(program);
    mkdata::WriteMissionPack(program, argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
