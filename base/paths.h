// Program-folder paths. The program names its files with Windows-style relative paths
// ("\data\land.lemsa", "\Data\Sound\Turb.wav"); ProgramPath turns them into paths under the folder of
// the executable, finding each component case-insensitively where the exact spelling is missing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The folder that holds the running executable (from /proc/self/exe), unless tests set another.
const std::filesystem::path& ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// Resolves a backslash-separated relative path below the program folder.
std::filesystem::path ProgramPath(std::string_view windowsRelative);

// Resolves a backslash- or slash-separated path below an arbitrary folder.
std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& base, std::string_view relative);

// The UTF-16 form of a path, as the image loader takes it.
std::u16string ToUtf16(const std::string& utf8);
