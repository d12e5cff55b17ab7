#pragma once

class QFrame;

// The rounded group-box panel behind both side panels of the main window, painted by the style
// on the frame rectangle. No state flags go with it: the panel looks the same enabled,
// disabled or focused, and its outline is its foreground colour, never the sunken outline,
// whatever the frame style says.
void PaintPanelFrame(QFrame* panel);
