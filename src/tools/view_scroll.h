#pragma once
// The plan view's answer to its two scroll bars.

// Scrolls the active view by a scroll-bar event. bar 1 is the vertical bar,
// 2 the horizontal one; codes 1 line up, 2 line down, 3 page up, 4 page down
// scroll the contents at once and move the bar; 5 (the thumb moves) notes
// where the thumb started; 6-9 (the end of line or page scrolling) and 10
// (the thumb released) move the view's offsets by the whole distance. Bar 3
// ends a scroll: the counts start again.
void handleViewScrollBar(int bar, int code);
