#pragma once
// Registers the frames of the sound, caption, speech, click, keystroke, multi-selection and
// marker groups.

void RegisterObjectGroupFrames();
