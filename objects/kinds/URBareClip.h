#pragma once
// Whether a frame of the project is nothing but one video clip's picture as the decoder gave
// it: an export then hands that picture to the encoder instead of painting it, which saves the
// conversions to BGRA and back and every pass over the frame.

class TRProject;
class TRVideo;

// The clip whose decoded picture is, pixel for pixel, the frame the project paints at its time
// position: a visible video of the frame's size, centred, unscaled, unturned, unmirrored, at
// full opacity, with no transition in progress, no pointer, and no group switched on that
// changes or covers a pixel; no other object but sound on the timeline at that time, and no
// progress bar. Null whenever anything else could show (the caller then paints the frame).
TRVideo* BareClipAt(TRProject& project);
