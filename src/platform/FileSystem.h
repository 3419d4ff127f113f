#pragma once
// Whole-file access to the data folder.
//
// Writes are atomic and durable: a crash or power cut at any moment leaves
// either the old file or the new one, never a half-written file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sw {

// The whole content of a regular file; nullopt when it is missing, not a
// regular file, or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes data to a temp file in the same folder, fsyncs it, renames it over
// path and fsyncs the folder. On any failure the temp file is removed, the old
// file (if any) stays as it was, and the result is false.
bool WriteFileAtomic(const std::string& path, std::string_view data);
// The same for content given as consecutive parts, written without joining them.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> parts);

// a and b joined by one '/'; either side may be empty.
std::string JoinPath(const std::string& a, const std::string& b);

// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureDirectory(const std::string& path);

// True when path names an existing regular file.
bool FileExists(const std::string& path);

} // namespace sw
