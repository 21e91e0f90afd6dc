#pragma once
// What the speech editor does with a finished speech file: its export as M4A or MP3, and the
// byte-rate field of a WAV header that another program wrote.

#include <QString>

// Whether this machine can encode MP3, so the export may offer it.
bool SpeechMP3Available();

// Frames of 1/30 s that hold a speech of `durationMs`: the last partial one counts whole, so no
// sound is lost (1990 ms gives 60).
int SpeechExportFrames(long long durationMs);

// Encodes the 44.1 kHz speech file `speech` as `target`: MP3 when the target's extension is
// ".mp3" in any case, else AAC in an MPEG-4 audio file. The last partial thirtieth of a second
// is padded with silence. Only a regular file at `target` (or one a link names) is replaced.
// False, with the reason in `why` (nothing shown), when the file cannot be read or encoded or
// `target` may not be replaced; what stood there is then left as it was.
bool ExportSpeechEncoded(const QString& speech, const QString& target, QString* why = nullptr);

// Sets the byte rate of a 16-bit PCM WAV header (offset 28) from its own sample rate, channel
// count and sample size; false when the file is no such WAV or cannot be written. The rest of
// the file stays as it is.
bool FixWavByteRate(const QString& fileName);
