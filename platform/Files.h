#pragma once
// Files as the operating system offers them: the saver and the dialog read
// the settings file and the picture only when they are regular files, find
// their own folder, and replace the settings file in one step.
#include <cstdio>
#include <string>

// Opens path for reading only if it names a regular file, so that a folder,
// a device or a named pipe nobody writes to can never block or confuse the
// reader. Returns nullptr otherwise.
std::FILE* OpenRegularFileForReading(const char* path);

// Why path is no regular file: the system's words when it cannot be reached,
// "not a regular file" when it is something else; empty when it is one.
std::string RegularFileProblem(const char* path);

// True when path opens as OpenRegularFileForReading opens it; nothing stays open.
bool OpensAsRegularFile(const std::string& path);

// True for a regular file that this process may run.
bool IsRunnableFile(const std::string& path);

// The folder of the running executable, ending in a path separator; empty
// when the system does not tell.
std::string ExecutableFolder();

// Where the installed saver keeps its data (the default picture), ending in a
// path separator; empty when the system does not tell.
std::string InstalledDataFolder();

// The default picture built into the program, where the platform lets a
// program carry one (Windows: the resource DEFAULT_PICTURE), so that a
// program copied alone still wears it. False where there is none.
bool BuiltInPicture(const unsigned char*& data, size_t& size);

// True when name does not depend on the working directory.
bool IsAbsolutePath(const std::string& name);

// folder and name joined by the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The part of file after folder and a separator, when file lies inside folder
// as the platform compares names (Windows: without case); empty otherwise.
std::string NameInsideFolder(const std::string& folder, const std::string& file);

// Writes content to path through a temporary file in the same folder, which
// is flushed to disk and then put in place of the old file, so that the file
// is either the old one or the whole new one. A symbolic link is written
// through, not replaced. On failure the old file and its folder are left as
// they were and reason says why in one line.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string& reason);

// Writes content to a new file at path (replacing any), for files that only
// this program reads back. False on any failure.
bool WriteWholeFile(const std::string& path, const std::string& content);

// Makes link another name for target. False where that cannot be done.
bool LinkFile(const std::string& target, const std::string& link);

// Where the settings file is read and written: the working directory. Where
// the programs are installed among the system's own files, or the system
// starts them in a folder of its own that its users cannot write (Windows
// keeps and starts screen savers in its system folder), the working
// directory becomes the user's own settings folder instead, made if needed,
// whatever folder they were started in, so that the saver and the dialog
// always share one file. True when the working directory was changed.
bool EnterSettingsFolder();
