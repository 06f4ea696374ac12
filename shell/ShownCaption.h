#pragma once

#include "CaptionLabel.h"
#include "Cp1251.h"

// The part of a caption a control shows and measures: its first characters, up to the cap
// that no screen reaches. Only those are decoded, so a line of many megabytes costs a widget
// no more than a short one; the window model and the test state keep every byte.
inline QString shownCaption(const Bytes& caption) {
    return cp1251::decode(caption, CaptionLabel::kMaxShownChars);
}
