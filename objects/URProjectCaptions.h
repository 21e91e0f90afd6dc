#pragma once
// The project's caption objects as SubRip files.

#include "core/URCaptionFile.h"

class TRProject;

// {TimeStart, TimeEnd, text} of every caption object with a caption group, in list order.
TRCaptionRecords CollectProjectCaptions(TRProject& project);
// Writes the project's captions to the file; throws std::runtime_error when it cannot.
void ExportProjectCaptions(TRProject& project, const QString& fileName);
// Adds the captions as caption objects at the playhead plus their times, as one undo step,
// and switches the project's captions on when there was any.
void AddProjectCaptions(TRProject& project, const TRCaptionRecords& captions);
// Reads the file and adds the captions read completely: 0 when the whole file was read, else
// the 1-based line where reading stopped. Throws std::runtime_error when it cannot be read.
int ImportProjectCaptions(TRProject& project, const QString& fileName);
