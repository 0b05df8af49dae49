// Placeholder until the lesson flow lands.
#include "lessons/modLessons.h"

std::vector<Lesson> Lessons;
std::int32_t LessonCount = 0;
std::vector<std::string> StartText, SuccessText;
std::string LessonFooter, SuccessFooter;
std::int32_t LessonIndex = 0, LessonMode = 0, CheckpointIndex = 0, RaiseCountdown = 0;

bool LoadMissionPack() { return true; }
bool MissionPackLoaded() { return false; }
void SaveProgress() {}
D3DXVECTOR3 CheckpointPosition(float x, float h, float z) { return {x, h, z}; }
void SetLessonMode(std::int32_t mode) { LessonMode = mode; }
void LessonStep() {}
void ShowBriefing() {}
void RestartCheckpoints() { CheckpointIndex = 0; }
bool GetCheckpoint(D3DXVECTOR3*) { return false; }
std::int32_t GetCheckpointKind() { return 0; }
