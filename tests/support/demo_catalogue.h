#pragma once
// The bundled demo catalogue (demo/) in a test's program folder.
#include <filesystem>
#include <initializer_list>
#include <string_view>

class Session;

// Copies the demo's files into folder: its README, its dot files and the names in leaveOut left
// out. With a target drive ("A:") the parameter file is marked as set up once already for that
// drive (the demo carries the fresh-installation mark "@:").
void CopyDemo(const std::filesystem::path& folder, std::string_view targetDrive = {},
              std::initializer_list<const char*> leaveOut = {});

// The demo catalogue copied into the session's folder (C:) and built there as F3 builds it,
// without the diskettes: its texts converted and its control file written.
void BuildDemo(const Session& session);

// The demo catalogue with two archive texts of about 200 KB each, the rubric given added to its
// menu, built onto a set of two 360 KB diskettes in A: (RETURN at each diskette prompt).
void BuildDemoOnTwoDiskettes(Session& session, std::string_view menuRubric);
