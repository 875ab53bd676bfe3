// Placeholder for the view's answer to its scroll bars, which the document
// windows call before the view input of the tools exists.
#pragma once

// PLACEHOLDER for handleViewScrollBar(bar, code): scrolls the active view
// (bar 1 vertical, 2 horizontal) by the scroll code (1 line up, 2 line down,
// 3 page up, 4 page down, 5 thumb track, 6-9 end of a line or page scroll,
// 10 thumb position; bar 3 code 0 ends a scroll). Does nothing.
void handleViewScrollBar(int bar, int code);
