#pragma once
// The project's caption objects as SubRip files.

#include "core/URCaptionFile.h"

class TRProject;

// {TimeStart, TimeEnd, text} of every caption object with a caption group, in list order.
TRCaptionRecords CollectProjectCaptions(TRProject& project);
// Writes the project's captions to the file; throws std::runtime_error when it cannot.
void ExportProjectCaptions(TRProject& project, const QString& fileName);
// Adds the captions as caption objects at the playhead plus their times, as one undo step,
// and switches the project's captions on when there was any. Both ends keep their exact
// milliseconds, held to the latest time a project holds; captions that overlap go to different
// tracks. Linear in the number of captions and objects. Returns a note for each caption that
// had to be cut short at the latest time.
TRImportNotes AddProjectCaptions(TRProject& project, const TRCaptionRecords& captions);

// What an import did: the 1-based line where reading stopped (0 when the whole file was read)
// and what was mended on the way.
struct TRCaptionImport {
    int ErrorLine = 0;
    TRImportNotes Notes;
};
// Reads the file and adds the captions read completely. Throws std::runtime_error when it
// cannot be read.
TRCaptionImport ImportProjectCaptions(TRProject& project, const QString& fileName);
// The message an import gives the user: the parse error (see SubRipImportError) and the notes,
// one per line (the first few, then how many more); empty when there is nothing to say.
QString CaptionImportMessage(const QString& fileName, const TRCaptionImport& import);
