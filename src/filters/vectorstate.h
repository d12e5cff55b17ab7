#pragma once

// Marks the upper halves of the processor's 256- and 512-bit vector registers unused
// (vzeroupper) where the processor has them; elsewhere it does nothing.
//
// Libraries built for newer processors can return with those halves in use: Qt's XML parser
// does. This project's floating-point code is built for baseline x86-64, in the older SSE
// encoding, and on some processors every such instruction then pays a penalty for as long as
// the halves stay in use, so a peak search after reading a library took four to five times
// as long as the same search before. Hot code that follows such calls starts with this.
void ClearUpperVectorState();
