// Lessons: the mission pack and the progress file, the lesson modes, checkpoints and panels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillon_types.h"

enum LessonModes : std::int32_t { Welcome = 0, Briefing = 1, Flight = 2, FreeFlight = 3 };

enum CheckpointKinds : std::int32_t { Climb = 0, Waypoint = 1, Stop = 2, Touch = 3, TouchClimb = 4 };

struct Lesson {
  std::int32_t checkpointCount = 0;
  std::vector<std::int32_t> kinds;
  std::vector<D3DXVECTOR3> positions;
  std::string title;              // UTF-8
  std::vector<std::string> text;  // UTF-8 lines
};

extern std::vector<Lesson> Lessons;
extern std::int32_t LessonCount;
extern std::vector<std::string> StartText;
extern std::vector<std::string> SuccessText;
extern std::string LessonFooter;
extern std::string SuccessFooter;
extern std::int32_t LessonIndex;
extern std::int32_t LessonMode;
extern std::int32_t CheckpointIndex;
extern std::int32_t RaiseCountdown;

// Reads the pack named by the command line (or "\lemsa.nls" in the program folder) and the
// progress file. False on any error.
bool LoadMissionPack();
// True when the last LoadMissionPack succeeded (the progress file is then written at shutdown).
bool MissionPackLoaded();
void SaveProgress();
D3DXVECTOR3 CheckpointPosition(float x, float heightAboveGround, float z);

void SetLessonMode(std::int32_t mode);
void LessonStep();
void ShowBriefing();
void RestartCheckpoints();
bool GetCheckpoint(D3DXVECTOR3* position);
std::int32_t GetCheckpointKind();
