#pragma once

class QWidget;

// Hands a picture of the graph out three ways: as an image on the clipboard, as the file
// "FrequencyResponse.png" in "TempFiles" under the working directory (in the working directory
// itself when that folder is missing), overwriting the last one, and, only when that file was
// written, as a copy drag of the file with a thumbnail of a sixth of the graph's size.
// Nothing is reported: a failed save leaves the clipboard filled and starts no drag.
void TakeGraphSnapshot(QWidget* graph);
