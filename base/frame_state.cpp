#include "base/frame_state.h"

#include <string>

namespace {

std::string command_line;

}  // namespace

bool RunningFlag = false;
float SimTime = 0.0f;

void SetCommandLine(int argc, char** argv) {
  command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
}

const char* CommandLine() { return command_line.c_str(); }

D3DXVECTOR3 CameraPosition{};
D3DXVECTOR3 CameraVelocity{};
D3DXVECTOR3 CameraUp{0, 1, 0};
D3DXMATRIX ViewMatrix{};
D3DXMATRIX ProjectionMatrix{};
float AspectRatio = 1.0f;
float HalfWidth = 0.0f;
float HalfHeight = 0.0f;
D3DXVECTOR3 AirportPos1{};
D3DXVECTOR3 AirportPos2{};
std::int16_t KeyState[256] = {};
