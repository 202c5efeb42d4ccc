// The size of a text in a font, measured outside painting (layouts of the in-house controls and grids).
#pragma once

#include "platform/vcl/Graphics.h"

// DrawText's size of the text: single-line, or wrapped at the width with DT_WORDBREAK.
TSize zk_text_extent(TFont* font, const UnicodeString& text, UINT format = DT_SINGLELINE, int width = 0);
