#pragma once
// velkora-view --html: the catalogue of one drive (the program folder or a diskette set) written
// as a static web site into a host folder, which is replaced only as a whole.
#include <csignal>
#include <cstdio>
#include <string>

#include "viewer/kat_text.h"

// Exit statuses of the export.
constexpr int kWebExportWritten = 0;
constexpr int kWebExportUnreadable = 1;   // the catalogue could not be read
constexpr int kWebExportUnwritable = 3;   // the site could not be written
constexpr int kWebExportCancelled = 130;  // a signal asked the export to stop

// The most lines a text page shows: as many as a build writes into a KAT file.
constexpr std::size_t kWebMaxTextLines = kKatMostRecords;

// Set from a signal handler; the export stops at the next file and removes its temporary folder.
extern volatile std::sig_atomic_t WebExportStop;
// No stop asked for, as at the program's start.
void ResetWebExport();

// Writes the site; progress and summary go to `out`, problems and warnings to `err`, in German
// (UTF-8). Returns one of the statuses above.
int ExportWebSite(char drive, const std::string& folder, std::FILE* out, std::FILE* err);
