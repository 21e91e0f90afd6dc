#pragma once
// The speech clip of the timeline: an audio clip whose sound was synthesised from a text, with
// the text and the voice that speaks it in its "Text-To-Speech" group. It never splits and a
// new speech does not stretch the timeline.

#include "core/URSettings.h"
#include "objects/kinds/URAudio.h"

class TRAudioTTS : public TRAudio {
public:
    TRAudioTTS(TRProject* project, TRObjectType type);

    // The text of the group; empty without one.
    QString GetText() const override;
    // Stores the trimmed text and the voice choices in the group; nothing without one.
    void SetTextData(const QString& text, const TRTTSRecord& record);
    // Takes a new speech of an already sounding clip (see TRAudio::UpdateMedia); a clip without
    // a sound yet is left alone (False).
    bool UpdateMedia(const QString& fileName);
};
